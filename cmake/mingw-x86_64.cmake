# 64-bit Windows (x86_64) with Debian's MinGW-w64 (g++-mingw-w64-x86-64); the
# programs it builds run under Wine (package wine64) through cmake/wine-run.sh.
#
# The same choices as cmake/mingw-i686.cmake: the "-posix" compilers, and
# everything linked statically so that only system DLLs are imported.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(LISTGATE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${LISTGATE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LISTGATE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${LISTGATE_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP      ${LISTGATE_MINGW_TRIPLE}-objdump)
set(CMAKE_STRIP        ${LISTGATE_MINGW_TRIPLE}-strip)

set(CMAKE_FIND_ROOT_PATH /usr/${LISTGATE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Every program the build makes runs as: wine-run.sh --prefix=DIR prog.exe ...
# (CTest's tests and gtest_discover_tests alike). The Wine prefix lives in the
# build tree, so a fresh build starts clean and ~/.wine is never touched.
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;--prefix=${CMAKE_BINARY_DIR}/wineprefix")
