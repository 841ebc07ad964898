# The Windows build's SQLite is the static library cmake/sqlite_windows.cmake
# makes (target SQLite::SQLite3); find_package(SQLite3) finds that one.
set(SQLite3_FOUND TRUE)
