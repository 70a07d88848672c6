# Building the program alone (as the demo does) must build the plug-ins its shell loads: asks the
# build tool which targets the program's file waits for.
execute_process(COMMAND ${NINJA} -C ${BUILD} -t query korvane/main/korvane
                OUTPUT_VARIABLE query RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ninja -t query failed (${status})")
endif()
foreach(plugin quorind brastel)
  if(NOT query MATCHES "plugins/${plugin}/lib${plugin}\\.so")
    message(FATAL_ERROR "building korvane does not build the ${plugin} plug-in:\n${query}")
  endif()
endforeach()
