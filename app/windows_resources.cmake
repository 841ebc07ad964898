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
  "${telvane_ico};${telvane_rc_root}/app/resource_ids.h;${telvane_rc_root}/platform/command_ids.h")
target_include_directories(telvane_rc PRIVATE ${telvane_rc_root} ${CMAKE_CURRENT_BINARY_DIR})
