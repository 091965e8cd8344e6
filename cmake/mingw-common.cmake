# What both MinGW-w64 toolchain files share; they set LISTGATE_MINGW_TRIPLE
# and include this.
#
# The "-posix" compilers: their thread model gives the whole C++20 library
# (<mutex>, std::call_once); the "-win32" ones lack it. Everything is linked
# statically, so the DLL imports only system DLLs (KERNEL32, msvcrt), never
# libstdc++-6, libgcc_s_dw2-1 or libwinpthread-1, which a sysop would have to
# find and copy.
set(CMAKE_SYSTEM_NAME Windows)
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
