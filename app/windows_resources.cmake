# The Windows build's compiled resources: app/telvane.rc through windres,
# from which the system makes the Win32 windows. The icon file is written at
# build time from the program icon's XPM (scripts/xpm_to_ico.sh) into the
# build folder, where telvane.rc finds it. A program links them as
#   target_link_libraries(prog PRIVATE telvane_rc)
# (an object library: its object goes into the program itself, so that the
# system finds the resources in the program's file).
enable_language(RC)
get_filename_component(telvane_rc_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(telvane_ico ${CMAKE_CURRENT_BINARY_DIR}/telvane.ico)
add_custom_command(OUTPUT ${telvane_ico}
  COMMAND sh ${telvane_rc_root}/scripts/xpm_to_ico.sh
          ${telvane_rc_root}/app/icons/telvane.xpm ${telvane_ico}
  DEPENDS ${telvane_rc_root}/scripts/xpm_to_ico.sh ${telvane_rc_root}/app/icons/telvane.xpm
  COMMENT "Writing the program icon as telvane.ico")
add_library(telvane_rc OBJECT ${telvane_rc_root}/app/telvane.rc)
set_source_files_properties(${telvane_rc_root}/app/telvane.rc PROPERTIES OBJECT_DEPENDS
  "${telvane_ico};${telvane_rc_root}/app/resource_ids.h;${telvane_rc_root}/framework/command_ids.h")
target_include_directories(telvane_rc PRIVATE ${telvane_rc_root} ${CMAKE_CURRENT_BINARY_DIR})

# The programs' application manifest (platform/windows/program.manifest),
# linked into every Windows program the zip holds:
#   target_link_libraries(prog PRIVATE telvane_manifest)
add_library(telvane_manifest OBJECT ${telvane_rc_root}/platform/windows/program_manifest.rc)
set_source_files_properties(${telvane_rc_root}/platform/windows/program_manifest.rc PROPERTIES
  OBJECT_DEPENDS ${telvane_rc_root}/platform/windows/program.manifest)
target_include_directories(telvane_manifest PRIVATE ${telvane_rc_root})

# The version information of a program besides telvane.exe, from
# platform/windows/version.rc.in: its description, its name without and with
# the extension.
#   telvane_version_resource(prog "What it is" prog prog.exe)
function(telvane_version_resource target description internal original)
  string(REPLACE "." "," version_words "${PROJECT_VERSION}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${CMAKE_SOURCE_DIR}/platform/windows/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
