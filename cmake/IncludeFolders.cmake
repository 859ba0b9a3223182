# satlook_include_folders(<target> <path>...)
#
# Headers are included by their path from the source root ("gps/sky/NmeaDecoder.h"). Putting the root
# itself on the include path would let any file include any other, so each library gets a folder
# of its own under the build tree that holds links to just the source folders (or single headers)
# given here. A library sees its own paths plus those of the libraries it links, and an include
# that runs against the layer order fails to compile.
function(satlook_include_folders target)
  set(view ${PROJECT_BINARY_DIR}/include-folders/${target})
  # Made anew at each configure, so a file moved away is no longer reachable through an old link.
  file(REMOVE_RECURSE ${view})
  foreach(path IN LISTS ARGN)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${path})
      message(FATAL_ERROR "satlook_include_folders: ${path} is not in the source tree")
    endif()
    get_filename_component(parent ${view}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${view}/${path} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${view})
  else()
    target_include_directories(${target} PUBLIC ${view})
  endif()
endfunction()
