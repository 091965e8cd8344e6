# 32-bit Windows (i686) with Debian's MinGW-w64 (g++-mingw-w64-i686): the
# listgate.dll that Windows Hosts load.
#
# The "-posix" compilers: their thread model gives the whole C++20 library
# (<mutex>, std::call_once); the "-win32" ones lack it. Everything is linked
# statically, so the DLL imports only system DLLs (KERNEL32, msvcrt), never
# libstdc++-6, libgcc_s_dw2-1 or libwinpthread-1, which a sysop would have to
# find and copy.
#
# No emulator: this machine runs no 32-bit Windows program (Debian's wine64
# has no 32-bit half). The DLL is checked by tools that run here (objdump);
# the same code's tests run on 32-bit Linux (preset i386) and 64-bit Windows
# (preset win64).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(LISTGATE_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER   ${LISTGATE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LISTGATE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${LISTGATE_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP      ${LISTGATE_MINGW_TRIPLE}-objdump)
set(CMAKE_STRIP        ${LISTGATE_MINGW_TRIPLE}-strip)

# Headers and libraries from the MinGW sysroot only; programs run during the
# build come from this machine.
set(CMAKE_FIND_ROOT_PATH /usr/${LISTGATE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
