# 64-bit Windows (x86_64) with Debian's MinGW-w64 (g++-mingw-w64-x86-64); the
# programs it builds run under Wine (package wine64) through cmake/wine-run.sh.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(LISTGATE_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# Every program the build makes runs as: wine-run.sh --prefix=DIR prog.exe ...
# (CTest's tests and gtest_discover_tests alike). The Wine prefix lives in the
# build tree, so a fresh build starts clean and ~/.wine is never touched.
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;--prefix=${CMAKE_BINARY_DIR}/wineprefix")
