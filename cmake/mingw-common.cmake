# What both MinGW-w64 toolchain files share; they set LISTGATE_MINGW_TRIPLE
# and include this.
#
# The "-win32" compilers (MinGW's win32 thread model), not the "-posix" ones:
# with the posix model, libstdc++'s locks are winpthreads mutexes made on
# their first lock with calloc. The emergency pool's, from which an exception
# is taken when malloc fails, is first locked at the module's first
# std::bad_alloc with the heap gone: its calloc fails, the failure to lock is
# thrown the same way, and so on until the stack overflows and the Host
# falls. The win32 model's locks are made when the library starts, with a
# Windows semaphore, and take no heap. The module has no threads; GCC 12's
# win32 model lacks std::thread, std::mutex and std::condition_variable,
# which GoogleTest's Notification alone wants (cmake/gtest-win32-threads).
# Everything is linked statically, so the DLL imports only system DLLs
# (KERNEL32, msvcrt), never libstdc++-6 or libgcc_s_dw2-1, which a sysop
# would have to find and copy.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER   ${LISTGATE_MINGW_TRIPLE}-gcc-win32)
set(CMAKE_CXX_COMPILER ${LISTGATE_MINGW_TRIPLE}-g++-win32)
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
