# Shared CMake helpers.

# kv_add_qtest(<name> LABELS <label>... SOURCES <file>... [LIBS <lib>...] [TZ <zone>] [TIMEOUT <s>] [XCB])
# Builds one QtTest program and registers it with CTest under the given labels.
# Every test runs with a pinned time zone (UTC unless TZ says otherwise) and the offscreen Qt platform;
# with XCB it runs instead on an Xvfb server of its own on the xcb platform, with tests/support/XInput.h
# (input pressed through the X server) built in.
# When the kvgen tool is part of the build, its path is compiled in as KVGEN_PATH and the test depends on it;
# likewise the plug-ins Quorind and Brastel as KV_QUORIND_PATH and KV_BRASTEL_PATH.
function(kv_add_qtest name)
  cmake_parse_arguments(T "XCB" "TZ;TIMEOUT" "LABELS;SOURCES;LIBS" ${ARGN})
  if(NOT T_TZ)
    set(T_TZ "UTC")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
  target_link_libraries(${name} PRIVATE Qt5::Test ${T_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_compile_definitions(${name} PRIVATE KV_SCREENS_DIR="${PROJECT_BINARY_DIR}/screens")
  if(TARGET kvgen)
    target_compile_definitions(${name} PRIVATE KVGEN_PATH="$<TARGET_FILE:kvgen>")
    add_dependencies(${name} kvgen)
  endif()
  if(TARGET kvtool)
    target_compile_definitions(${name} PRIVATE KVTOOL_PATH="$<TARGET_FILE:kvtool>")
    add_dependencies(${name} kvtool)
  endif()
  # The look-and-feel plug-ins, for tests that load them with QPluginLoader (plugins/quorind/README.md).
  foreach(plugin quorind brastel)
    if(TARGET ${plugin})
      string(TOUPPER ${plugin} upper)
      target_compile_definitions(${name} PRIVATE KV_${upper}_PATH="$<TARGET_FILE:${plugin}>")
      add_dependencies(${name} ${plugin})
    endif()
  endforeach()
  if(T_XCB)
    find_package(X11 REQUIRED)
    if(NOT X11_XTest_FOUND)
      message(FATAL_ERROR "${name} needs the XTest library (libxtst-dev)")
    endif()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/XInput.cpp)
    target_link_libraries(${name} PRIVATE Qt5::Gui Qt5::Widgets X11::X11 X11::Xtst)
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/cmake/run-xvfb.sh $<TARGET_FILE:${name}>)
    set(platform xcb)
  else()
    add_test(NAME ${name} COMMAND ${name})
    set(platform offscreen)
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${T_LABELS}"
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "TZ=${T_TZ};QT_QPA_PLATFORM=${platform};LC_ALL=C.UTF-8;ASAN_OPTIONS=detect_leaks=0")
endfunction()
