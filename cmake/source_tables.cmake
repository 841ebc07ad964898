# The source tables' schema, demo/tables.sql, is the one definition of the six
# tables for the demo (scripts/demo reads it before the rows of
# demo/source.sql), the tests and the benchmark. For the last two it becomes
# a C++ string at configure time, demo/source_tables.h in the build tree,
# through the interface library telvane_source_tables (a change of
# tables.sql configures again).
set(telvane_tables_sql ${CMAKE_SOURCE_DIR}/demo/tables.sql)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${telvane_tables_sql})
file(READ ${telvane_tables_sql} TELVANE_SOURCE_TABLES_SQL)
if(TELVANE_SOURCE_TABLES_SQL MATCHES "\\)sql\"")
  message(FATAL_ERROR "demo/tables.sql holds )sql\", which would end the raw string of demo/source_tables.h")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/source_tables.h.in
               ${CMAKE_BINARY_DIR}/generated/demo/source_tables.h @ONLY)
add_library(telvane_source_tables INTERFACE)
target_include_directories(telvane_source_tables INTERFACE ${CMAKE_BINARY_DIR}/generated)
