# listgate.exe as a sysop runs it, under the build's Wine: a CR LF nodelist
# named by a drive letter and backslashes (NODELIST.* resolved to the newest
# issue), compiled into a folder given the same way, then looked up and
# checked; and no `screen`, which is the tosser's on Windows. One Wine start
# per command: under the 32-bit Wine a start costs seconds, so the cases are
# few and whole.
#
#   cmake -DEMULATOR=<;-list> -DEXE=<listgate.exe> -DWORK=<folder> -P windows_exe_test.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/lists ${WORK}/index)

# Wine shows the Unix root as drive Z.
function(windows_path unix out)
  string(REPLACE "/" "\\" path "Z:${unix}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# Two issues of one list, CR LF lines, the newer one named by its first line
# although its day number is lower (January after December).
set(crlf "\r\n")
string(ASCII 26 eof)  # ^Z, where a list ends
string(CONCAT december
  ";A FidoNet Nodelist for Friday, December 25, 2026 -- Day number 359 : 00000${crlf}"
  "Zone,2,Europe,Here,Z,49-1,9600${crlf}"
  "Host,240,Net_240,Bonn,Host_Sysop,49-2,9600${crlf}"
  ",1,Old_System,Bonn,Old_Sysop,-Unpublished-,300${crlf}" "${eof}")
string(CONCAT january
  ";A FidoNet Nodelist for Friday, January 1, 2027 -- Day number 001 : 00000${crlf}"
  "Zone,2,Europe,Here,Z,49-1,9600${crlf}"
  "Host,240,Net_240,Bonn,Host_Sysop,49-2,9600${crlf}"
  ",5,New_System,Bonn,New_Sysop,-Unpublished-,300,CM${crlf}" "${eof}")
file(WRITE ${WORK}/lists/NODELIST.359 "${december}")
file(WRITE ${WORK}/lists/NODELIST.001 "${january}")
file(READ ${WORK}/lists/NODELIST.001 written HEX)
if(NOT written MATCHES "0d0a")
  message(FATAL_ERROR "the fixture list has no CR LF line ends")
endif()

windows_path(${WORK}/lists/NODELIST.* lists)
windows_path(${WORK}/index output)
set(index "${output}\\NODEX.ndx")

set(failures "")
# run(name expected-exit regex-that-output-must-match args...)
function(run name expected pattern)
  execute_process(COMMAND ${EMULATOR} ${EXE} ${ARGN}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(all "${out}${err}")
  message(STATUS "listgate.exe ${ARGN} -> ${code}\n${all}")
  if(NOT code STREQUAL "${expected}")
    list(APPEND failures "${name}: exit ${code}, expected ${expected}")
  elseif(NOT all MATCHES "${pattern}")
    list(APPEND failures "${name}: the output does not match ${pattern}")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
  set(last_output "${all}" PARENT_SCOPE)
endfunction()

# The folder named as the sysop types it (a drive, backslashes), and the
# index written there under its own name, the newer list read alone.
run(compile 0 "NODELIST\\.001 \\(issued 2027-01-01.*passed over [^\n]*NODELIST\\.359.*NODEX\\.ndx, NODEX\\.dat, NODEX\\.dtp written: 3 nodes"
    compile -o "${output}" "${lists}")
foreach(name NODEX.ndx NODEX.dat NODEX.dtp)
  if(NOT EXISTS ${WORK}/index/${name})
    list(APPEND failures "compile: ${name} not written")
  endif()
endforeach()
file(GLOB leftovers ${WORK}/index/.listgate-*)
if(leftovers)
  list(APPEND failures "compile left temporary files: ${leftovers}")
endif()

# The new issue's node, with its raw line (no CR carried into it), and the
# old issue's node gone.
run(lookup_listed 0 "node listed\r?\n +,5,New_System,Bonn,New_Sysop,-Unpublished-,300,CM\r?\n"
    lookup --index "${index}" 2:240/5)
run(lookup_unlisted 1 "2:240/1\r?\n.*node not listed.*screening: node UNLISTED"
    lookup --index "${index}" 2:240/1)
run(check 0 "NODEX\\.ndx: good" check "${index}")
# A missing index, named in the sysop's path.
run(lookup_missing 2 "NODEX\\.ndx: missing" lookup --index "${output}\\missing\\NODEX.ndx" 2:240/5)
# No screen on Windows: the tosser screens, with listgate.dll.
run(no_screen 2 "A subcommand is required" screen)
run(help 0 "compile.*lookup.*check.*update.*README\\.txt" --help)
if(last_output MATCHES "\n +screen ")
  list(APPEND failures "help: lists screen")
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "listgate.exe:\n  ${text}")
endif()
