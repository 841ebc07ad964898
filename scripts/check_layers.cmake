# Checks the layering: every #include "folder/file.h" (or <folder/file.h>
# with a folder of this tree) of a code file names a folder its own folder
# may use. Every file includes from the source root, so the include path
# alone cannot refuse a header of a higher layer; this check does, in every
# build (target telvane_layers) and as the test Layers.Includes.
#
#   cmake -DROOT=<source root> -P scripts/check_layers.cmake
#
# The folders and what each may include besides itself (README, "Layout"),
# in the order the includes show: the system seams, the framework stand-in
# above them, the recordset machinery written in the framework's types, then
# the source and the store, the conversion and the program.
#
#   platform        (the lowest layer: the system seams, text conversion)
#   platform/posix, platform/windows   platform (each system's side)
#   framework       platform
#   framework/posix, framework/windows   framework, platform
#   framework/qt    framework, platform
#   framework/win32 framework, platform, platform/windows (the Windows side's texts)
#   db              framework, platform
#   db/posix        db, framework, platform
#   db/windows      db, framework, platform, platform/windows
#   source          db, framework, platform
#   store           platform
#   convert         store, source, db, framework, platform
#   app             app/icons, convert, store, source, db, framework, platform
#   tools           store, platform
#   fuzz            tools, convert, store, source, db, framework, platform
#   bench           store, platform, demo (the source tables' schema, no code),
#                   source/data_source.h (the data source's name)
#   tests/...       any folder above and any folder of tests/, never bench/
#
# A folder that holds code and is in no rule is a failure too, so that a new
# folder gets its place in the layers before it is used.
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source root> -P check_layers.cmake")
endif()

set(code_dirs platform platform/posix platform/windows framework framework/posix
    framework/windows framework/qt framework/win32 db db/posix db/windows source store convert
    app app/icons tools fuzz bench demo)
set(allow_platform "")
set(allow_platform/posix platform)
set(allow_platform/windows platform)
set(allow_framework platform)
set(allow_framework/posix framework platform)
set(allow_framework/windows framework platform)
set(allow_framework/qt framework platform)
set(allow_framework/win32 framework platform platform/windows)
set(allow_db framework platform)
set(allow_db/posix db framework platform)
set(allow_db/windows db framework platform platform/windows)
set(allow_source db framework platform)
set(allow_store platform)
set(allow_convert store source db framework platform)
set(allow_app app/icons convert store source db framework platform)
set(allow_app/icons "")
set(allow_tools store platform)
set(allow_fuzz tools convert store source db framework platform)
set(allow_bench store platform demo source)
set(allow_demo "")

set(top_dirs platform framework db source store convert app tools fuzz bench tests)
string(REPLACE ";" "|" top_dirs_regex "${top_dirs}")
set(files "")
foreach(top ${top_dirs})
  if(IS_DIRECTORY ${ROOT}/${top})
    file(GLOB_RECURSE found RELATIVE ${ROOT}
         ${ROOT}/${top}/*.h ${ROOT}/${top}/*.hpp ${ROOT}/${top}/*.cpp ${ROOT}/${top}/*.c
         ${ROOT}/${top}/*.xpm)
    list(APPEND files ${found})
  endif()
endforeach()
# The check's own examples of a violation (tests/build/example/) are a tree
# of their own, checked by the test that expects this check to fail on them.
list(FILTER files EXCLUDE REGEX "^tests/build/example/")

set(problems 0)
foreach(f ${files})
  get_filename_component(dir ${f} DIRECTORY)
  if(dir MATCHES "^tests(/|$)")
    set(is_test TRUE)
  else()
    set(is_test FALSE)
    if(NOT dir IN_LIST code_dirs)
      message(NOTICE "${f}: the folder ${dir} has no place in the layers (scripts/check_layers.cmake)")
      math(EXPR problems "${problems} + 1")
      continue()
    endif()
  endif()
  # "folder/file.h", and <folder/file.h> for a folder of this tree (the
  # source root is on the include path, so that form would reach it too).
  file(STRINGS ${ROOT}/${f} lines REGEX
       "^[ \t]*#[ \t]*include[ \t]*(\"[^\"]*/[^\"]*\"|<(${top_dirs_regex})/[^>]*>)")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*" "\\1" header "${line}")
    get_filename_component(used ${header} DIRECTORY)
    if(is_test)
      if(used MATCHES "^bench(/|$)")
        message(NOTICE "${f}: includes ${header}: tests do not use the benchmark")
        math(EXPR problems "${problems} + 1")
      elseif(NOT used IN_LIST code_dirs AND NOT used MATCHES "^tests/")
        message(NOTICE "${f}: includes ${header}, which is in no folder of the layers")
        math(EXPR problems "${problems} + 1")
      endif()
    elseif(NOT used STREQUAL dir AND NOT used IN_LIST allow_${dir})
      set(allowed "${dir}/")
      foreach(a ${allow_${dir}})
        string(APPEND allowed ", ${a}/")
      endforeach()
      message(NOTICE "${f}: includes ${header}, but ${dir}/ may include only ${allowed}")
      math(EXPR problems "${problems} + 1")
    endif()
  endforeach()
endforeach()

list(LENGTH files count)
if(problems GREATER 0)
  message(FATAL_ERROR "layering: ${problems} include(s) against the layers in ${count} files")
endif()
message(STATUS "layering: ${count} files, every include within its layers")
