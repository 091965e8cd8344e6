# The Windows download holds what a sysop needs, each file once, nothing else:
#   cmake -DZIP=<listgate-<version>-win32.zip> -DNAME=<listgate-<version>-win32> -P zip_contents_test.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${ZIP} RESULT_VARIABLE code OUTPUT_VARIABLE listing)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${ZIP} cannot be read")
endif()
string(REGEX MATCHALL "[^\n]+" entries "${listing}")
list(FILTER entries EXCLUDE REGEX "/$")  # folders
list(SORT entries)
set(expected ${NAME}/LICENSE.txt ${NAME}/README.txt ${NAME}/example/NODEX.ndx ${NAME}/listgate.dll ${NAME}/listgate.exe)
list(SORT expected)
if(NOT entries STREQUAL expected)
  message(FATAL_ERROR "${ZIP} holds\n  ${entries}\nnot\n  ${expected}")
endif()
