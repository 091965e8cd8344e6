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
endfunction()
