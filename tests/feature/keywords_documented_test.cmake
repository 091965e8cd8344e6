# cmake -DCONFIGURATION=feature/configuration.cpp -DKEYWORDS=doc/module-keywords.txt
#       [-DMADE=<listgate.cfg.5 or README.txt>] -P keywords_documented_test.cmake
#
# Fails unless the keywords the module takes (each KeywordIs(keyword, "...")
# of its configuration) and the keywords documented (each "= ListGate ..."
# entry of the one text the manual page and the zip's README.txt are made
# from) are the same set, and unless the made file names every one of them
# in its keyword part ("ListGate Word" in the README, "\fBListGate Word\fR"
# in the manual page).
cmake_minimum_required(VERSION 3.25)

file(READ ${CONFIGURATION} code)
string(REGEX MATCHALL "KeywordIs\\(keyword, \"[A-Za-z]+\"\\)" calls "${code}")
set(taken "")
foreach(call IN LISTS calls)
  string(REGEX REPLACE ".*\"([A-Za-z]+)\".*" "\\1" word "${call}")
  list(APPEND taken ${word})
endforeach()

file(STRINGS ${KEYWORDS} entries REGEX "^= ListGate [A-Za-z]+")
set(documented "")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "^= ListGate ([A-Za-z]+).*" "\\1" word "${entry}")
  list(APPEND documented ${word})
endforeach()

if(NOT taken)
  message(FATAL_ERROR "${CONFIGURATION}: no keyword found")
endif()
list(SORT taken)
list(SORT documented)
if(NOT taken STREQUAL documented)
  message(FATAL_ERROR "The module takes\n  ${taken}\nbut ${KEYWORDS} documents\n  ${documented}")
endif()

if(MADE)
  file(READ ${MADE} made)
  foreach(word IN LISTS taken)
    string(FIND "${made}" "  ListGate ${word}" in_text)
    string(FIND "${made}" "\\fBListGate ${word}\\fR" in_page)
    if(in_text EQUAL -1 AND in_page EQUAL -1)
      message(FATAL_ERROR "${MADE} does not describe the keyword ${word}")
    endif()
  endforeach()
endif()
message(STATUS "Documented as taken: ${taken}")
