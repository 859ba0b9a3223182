# Runs the picture generator into a fresh folder and requires that it writes exactly the committed
# pictures: the same file names and the same bytes.
#   cmake -DGENERATOR=<satlook-pictures> -DCOMMITTED=<app/pictures> -DOUTPUT=<scratch folder> -P ...
file(REMOVE_RECURSE "${OUTPUT}")
execute_process(COMMAND "${GENERATOR}" "${OUTPUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "satlook-pictures failed: ${result}")
endif()

file(GLOB committed RELATIVE "${COMMITTED}" "${COMMITTED}/*.bmp" "${COMMITTED}/*.ico" "${COMMITTED}/*.png")
file(GLOB drawn RELATIVE "${OUTPUT}" "${OUTPUT}/*")
list(SORT committed)
list(SORT drawn)
if(NOT committed STREQUAL drawn)
  message(FATAL_ERROR "Drawn files (${drawn}) differ from the committed ones (${committed})")
endif()

set(differing "")
foreach(name IN LISTS drawn)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUTPUT}/${name}" "${COMMITTED}/${name}"
                  RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    list(APPEND differing "${name}")
  endif()
endforeach()
if(differing)
  message(FATAL_ERROR "Drawn pictures differ from the committed ones: ${differing} "
                      "(build the satlook-pictures-update target to redraw them)")
endif()
list(LENGTH drawn count)
message(STATUS "${count} pictures match")
