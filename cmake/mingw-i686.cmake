# 32-bit Windows (i686) with Debian's MinGW-w64 (g++-mingw-w64-i686): the
# listgate.dll that Windows Hosts load.
#
# Its programs run under Debian's 32-bit Wine (wine32:i386), itself run by
# qemu-i386: this machine's kernel runs no 32-bit code. cmake/run-win32/
# run-win32.sh does it, with its state (a copy of Wine's loader, a shim, the
# Wine prefix) in the build tree. A start of Wine costs a second or more
# there, so the tests are built as few programs (tests/CMakeLists.txt).
set(CMAKE_SYSTEM_PROCESSOR x86)
set(LISTGATE_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_CURRENT_LIST_DIR}/run-win32/run-win32.sh;--state=${CMAKE_BINARY_DIR}/run-win32")
