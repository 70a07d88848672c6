# Assembles the install package from the built programs: cmake -D... -P Assemble.cmake.
# Inputs: OUT (package folder), STAGE (scratch folder), PELLINOR (program), PELLINOR_DIR (its folder:
# rcc/, translations/, licence files), UNINSTALL_DIR (the uninstaller's folder), APPCONFIG, HELP_PDF,
# SETTINGS, UPGRADE, SETUP (the program's setup.xml, the setting file the installer writes the language
# into), NOTE, PLUGINS ("|"-separated files), KORVANE (program, empty when not built).
foreach(var OUT STAGE PELLINOR PELLINOR_DIR UNINSTALL_DIR APPCONFIG HELP_PDF SETTINGS UPGRADE SETUP NOTE PLUGINS)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "Assemble.cmake: ${var} is not set")
  endif()
endforeach()
string(REPLACE "|" ";" PLUGINS "${PLUGINS}")

file(REMOVE_RECURSE "${OUT}" "${STAGE}")
file(MAKE_DIRECTORY "${OUT}/components" "${OUT}/Uninstall" "${OUT}/RunTimeExe" "${STAGE}")

# Packs everything under dir into zip, entries named relative to dir, Unix modes kept.
function(pack dir zip)
  file(GLOB_RECURSE entries RELATIVE "${dir}" "${dir}/*")
  list(SORT entries)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${zip}" --format=zip -- ${entries}
                  WORKING_DIRECTORY "${dir}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot pack ${zip}")
  endif()
endfunction()

# The installer and what it reads beside itself.
file(COPY "${PELLINOR}" "${PELLINOR_DIR}/rcc" "${PELLINOR_DIR}/translations"
          "${PELLINOR_DIR}/license_en.html" "${PELLINOR_DIR}/license_ch.htm" DESTINATION "${OUT}")
file(COPY "${APPCONFIG}" DESTINATION "${OUT}")

# Component Korvane: the program, its manual, default settings and translations.
set(korvane_stage "${STAGE}/Korvane")
file(MAKE_DIRECTORY "${korvane_stage}")
file(COPY "${HELP_PDF}" "${SETTINGS}" "${UPGRADE}" "${SETUP}" DESTINATION "${korvane_stage}")
if(KORVANE)
  file(COPY "${KORVANE}" DESTINATION "${korvane_stage}")
  get_filename_component(korvane_dir "${KORVANE}" DIRECTORY)
  if(IS_DIRECTORY "${korvane_dir}/translations")
    file(COPY "${korvane_dir}/translations" DESTINATION "${korvane_stage}")
  endif()
else()
  file(COPY "${NOTE}" DESTINATION "${korvane_stage}")
endif()
pack("${korvane_stage}" "${OUT}/components/Korvane.zip")

# Component Plugins: the look-and-feel plug-ins in plugins/ beside the program.
set(plugin_stage "${STAGE}/Plugins")
file(MAKE_DIRECTORY "${plugin_stage}/plugins")
file(COPY ${PLUGINS} DESTINATION "${plugin_stage}/plugins")
pack("${plugin_stage}" "${OUT}/components/Plugins.zip")

# The uninstaller with what it reads beside itself.
set(uninstall_stage "${STAGE}/Uninstall")
file(MAKE_DIRECTORY "${uninstall_stage}")
file(COPY "${UNINSTALL_DIR}/Uninstall" "${UNINSTALL_DIR}/rcc" "${UNINSTALL_DIR}/translations" "${APPCONFIG}"
     DESTINATION "${uninstall_stage}")
pack("${uninstall_stage}" "${OUT}/Uninstall/Uninstall.zip")

file(REMOVE_RECURSE "${STAGE}")
