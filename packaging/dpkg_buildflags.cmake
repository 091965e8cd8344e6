# The distribution's own build flags, taken as a Debian build takes them
# (dpkg-buildflags: CPPFLAGS, CXXFLAGS, LDFLAGS, with DEB_BUILD_MAINT_OPTIONS
# and DEB_*_APPEND honoured), for every unit of the build. The package preset
# turns it on. Included before the first target.
option(LISTGATE_DPKG_BUILDFLAGS "Build with the flags dpkg-buildflags gives (the package preset)" OFF)
if(LISTGATE_DPKG_BUILDFLAGS)
  find_program(DPKG_BUILDFLAGS_PROGRAM dpkg-buildflags REQUIRED)
  foreach(kind IN ITEMS CPPFLAGS CXXFLAGS LDFLAGS)
    # From the source folder, so that its file-prefix-map names it.
    execute_process(COMMAND ${DPKG_BUILDFLAGS_PROGRAM} --get ${kind}
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE listgate_dpkg_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  string(APPEND CMAKE_CXX_FLAGS " ${listgate_dpkg_CPPFLAGS} ${listgate_dpkg_CXXFLAGS}")
  foreach(kind IN ITEMS EXE SHARED MODULE)
    string(APPEND CMAKE_${kind}_LINKER_FLAGS " ${listgate_dpkg_LDFLAGS}")
  endforeach()
  message(STATUS "dpkg-buildflags: ${listgate_dpkg_CPPFLAGS} ${listgate_dpkg_CXXFLAGS} | ${listgate_dpkg_LDFLAGS}")
endif()
