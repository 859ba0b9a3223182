# satlook_include_folders(<target> <folder>...)
#
# Headers are included by their path from the source root ("gps/NmeaDecoder.h"). Putting the root
# itself on the include path would let any file include any other, so each library gets a folder
# of its own under the build tree that holds links to just the source folders given here. A
# library sees its own folders plus those of the libraries it links, and an include that runs
# against the layer order fails to compile.
function(satlook_include_folders target)
  set(view ${PROJECT_BINARY_DIR}/include-folders/${target})
  foreach(folder IN LISTS ARGN)
    if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${folder})
      message(FATAL_ERROR "satlook_include_folders: ${folder} is not a source folder")
    endif()
    get_filename_component(parent ${view}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${view}/${folder} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${view})
endfunction()
