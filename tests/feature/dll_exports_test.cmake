# cmake -DDLL=listgate.dll -DOBJDUMP=<triple>-objdump -P dll_exports_test.cmake
#
# Reads the DLL's headers with MinGW's objdump, which runs on this machine and
# so checks the 32-bit DLL as well as the 64-bit one, and fails unless
#   * exactly the seven entry points are exported, by these names (no
#     decoration such as _NAME or NAME@4) and with these export numbers, and
#     the export address table has seven entries and no more; and
#   * it imports from system DLLs only: no libstdc++-6, libgcc_s_*,
#     libwinpthread-1, which a sysop would have to find and copy.
cmake_minimum_required(VERSION 3.25)  # the script's policies: IN_LIST below

set(allowed_imports KERNEL32.dll msvcrt.dll)
set(expected 1=FEATUREINIT 2=FEATURECONFIG 3=FEATURENETMSG 4=FEATURETOSSMSG
             5=FEATURESCANMSG 6=FEATURETERM 7=FEATURE32BIT)

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${dump}")

set(base "")
set(address_count "")
set(in_counts OFF)
set(in_names OFF)
set(exports "")
set(imports "")
foreach(line IN LISTS lines)
  if(line MATCHES "^Ordinal Base[ \t]+([0-9]+)")
    set(base ${CMAKE_MATCH_1})
  elseif(line STREQUAL "Number in:")
    set(in_counts ON)
  elseif(in_counts AND line MATCHES "^[ \t]+Export Address Table[ \t]+([0-9a-fA-F]+)$")
    math(EXPR address_count "0x${CMAKE_MATCH_1}")
    set(in_counts OFF)
  elseif(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
    set(in_names ON)
  elseif(in_names AND line MATCHES "^[ \t]+\\[[ ]*([0-9]+)\\] ([^ \t]+)$")
    # objdump numbers the entries from 0; the export number adds the base.
    math(EXPR number "${CMAKE_MATCH_1} + ${base}")
    list(APPEND exports "${number}=${CMAKE_MATCH_2}")
  elseif(in_names)
    set(in_names OFF)
  endif()
  if(line MATCHES "^[ \t]+DLL Name: (.+)$")
    list(APPEND imports ${CMAKE_MATCH_1})
  endif()
endforeach()

if(NOT exports)
  message(FATAL_ERROR "${DLL}: no export table found")
endif()
list(SORT exports)
list(SORT expected)
if(NOT exports STREQUAL expected)
  message(FATAL_ERROR "${DLL}: exports\n  ${exports}\nexpected\n  ${expected}")
endif()
if(NOT address_count EQUAL 7)
  message(FATAL_ERROR "${DLL}: ${address_count} entries in the export address table, expected 7")
endif()

string(TOLOWER "${allowed_imports}" allowed)
foreach(dll IN LISTS imports)
  string(TOLOWER "${dll}" lower)
  if(NOT lower IN_LIST allowed)
    message(FATAL_ERROR "${DLL}: imports ${dll}; only ${allowed_imports} are allowed")
  endif()
endforeach()
if(NOT imports)
  message(FATAL_ERROR "${DLL}: no import table found")
endif()

message(STATUS "${DLL}: exports ${exports}; imports ${imports}")
