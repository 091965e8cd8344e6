# 32-bit Windows (i686) with Debian's MinGW-w64 (g++-mingw-w64-i686): the
# listgate.dll that Windows Hosts load.
#
# No emulator: this machine runs no 32-bit Windows program (Debian's wine64
# has no 32-bit half). The DLL is checked by tools that run here (objdump);
# the same code's tests run on 32-bit Linux (preset i386) and 64-bit Windows
# (preset win64).
set(CMAKE_SYSTEM_PROCESSOR x86)
set(LISTGATE_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
