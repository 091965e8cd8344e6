# GoogleTest as installed (Debian's libgtest-dev); where no build of it fits
# this build (the 32-bit one, a cross build), from its sources, compiled with
# this build's own flags.
find_package(GTest CONFIG QUIET)
if(NOT TARGET GTest::gtest)
  set(LISTGATE_GTEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest sources, used when no installed build fits")
  if(NOT EXISTS ${LISTGATE_GTEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest: no installed build fits and no sources at ${LISTGATE_GTEST_SOURCE} "
                        "(install libgtest-dev and googletest, or set BUILD_TESTING=OFF)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${LISTGATE_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # Newer GoogleTest sources (Debian 12's among them) name their targets GTest::... themselves.
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
  # The Windows builds use MinGW's "win32" thread model (cmake/mingw-common.cmake),
  # whose GCC 12 library lacks std::mutex and std::condition_variable, which
  # GoogleTest's Notification needs: cmake/gtest-win32-threads gives it one,
  # through GoogleTest's own hook for ports, found ahead of the stock one.
  if(WIN32)
    foreach(target gtest gtest_main)
      target_include_directories(${target} BEFORE PUBLIC ${CMAKE_CURRENT_LIST_DIR}/gtest-win32-threads)
    endforeach()
  endif()
endif()
include(GoogleTest)
