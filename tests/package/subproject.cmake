# The project configured as a subdirectory of another CMake project: every folder it makes for its
# programs and pictures lies in its own build tree, and the uninstaller compiles in the pictures that
# the installer's art target draws. Run: cmake -DSOURCE=<project> -DWORK=<scratch> -P subproject.cmake
foreach(var SOURCE WORK GENERATOR)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "subproject.cmake: ${var} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/outer")
file(WRITE "${WORK}/outer/CMakeLists.txt"
  "cmake_minimum_required(VERSION 3.16)\nproject(Outer LANGUAGES C CXX)\n"
  "add_subdirectory(\"${SOURCE}\" korvane)\n")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${WORK}/outer" -B "${WORK}/build" -G "${GENERATOR}"
          -DKORVANE_BUILD_BENCH=OFF -DKORVANE_BUILD_TESTS=OFF
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring as a subproject failed:\n${output}")
endif()

set(inner "${WORK}/build/korvane")
# The pictures the installer draws, as both resource files name them.
foreach(qrc pellinor/UI/Pellinor.qrc uninstall/Uninstall.qrc)
  file(STRINGS "${inner}/${qrc}" line REGEX "Background.png")
  string(REGEX REPLACE ".*>(.*)</file>.*" "\\1" picture "${line}")
  if(NOT picture STREQUAL "${inner}/pellinor/UI/art/Background.png")
    message(FATAL_ERROR "${qrc} takes the band picture from ${picture}, not the installer's art folder")
  endif()
endforeach()
# The programs' folders and the package inside the project's own build tree.
file(STRINGS "${WORK}/build/CMakeCache.txt" folders REGEX "^(PELLINOR_PROGRAM_DIR|UNINSTALL_PROGRAM_DIR|KV_PACKAGE_DIR):")
list(LENGTH folders count)
if(count EQUAL 0)
  message(FATAL_ERROR "no program folders in the cache")
endif()
foreach(entry IN LISTS folders)
  string(REGEX REPLACE "^[^=]*=" "" folder "${entry}")
  string(FIND "${folder}" "${inner}/" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "${entry} lies outside the project's build tree ${inner}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
message(STATUS "configured as a subproject")
