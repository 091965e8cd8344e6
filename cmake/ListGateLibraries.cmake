# Each of our libraries has its own include interface: a folder in the build
# tree that holds a single link, <folder> -> the library's source folder. A
# target sees "<folder>/x.h" only for the folders of the libraries it links,
# so an include that runs the wrong way (the notices into the module state,
# the module into the Host) does not compile.
function(listgate_include_interface target folder)
  string(REPLACE "/" "_" flat "${folder}")
  set(root ${PROJECT_BINARY_DIR}/include/${flat})
  if(NOT EXISTS ${root}/${folder})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# Warnings for our own code; errors when LISTGATE_WERROR is on (the presets
# and CI turn it on, a packager's build does not need it).
function(listgate_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
                                           -Wcast-align -Wnon-virtual-dtor -Wold-style-cast)
  if(LISTGATE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # MinGW's GCC 12 at -O3 (the win32 preset is Release) warns of overlapping
  # copies in "text" + std::string (GCC bug 105329) and of oversized reads in
  # std::equal on vectors whose size it cannot bound: false alarms from the
  # standard library's inlined code (the tools' text building is full of it).
  if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict -Wno-stringop-overread)
  endif()
endfunction()
