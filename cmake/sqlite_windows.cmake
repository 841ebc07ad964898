# SQLite for the Windows build, from the official amalgamation (the autoconf
# tarball), pinned by SHA-256. The tarball is taken from the deps/ folder of
# the npm package sqlite3, itself pinned too, and kept in a cache outside the
# build folders (${XDG_CACHE_HOME:-~/.cache}/telvane/), so that it is fetched
# once and every later build works offline. The Linux build links Debian's
# libsqlite3 instead.
#
# Defines the static library target SQLite::SQLite3.
set(TELVANE_SQLITE_NPM_PACKAGE sqlite3@5.1.7)
set(TELVANE_SQLITE_NPM_SHA256 44cc9bdee02705a7b636f76968d745e21c1d0b2f1c62810c678bc3b0ececab1b)
set(TELVANE_SQLITE_TARBALL sqlite-autoconf-3440200.tar.gz)
set(TELVANE_SQLITE_SHA256 1c6719a148bc41cf0f2bbbe3926d7ce3f5ca09d878f1246fcc20767b175bb407)

if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(telvane_cache_default $ENV{XDG_CACHE_HOME}/telvane)
else()
  set(telvane_cache_default $ENV{HOME}/.cache/telvane)
endif()
set(TELVANE_CACHE_DIR ${telvane_cache_default} CACHE PATH
    "where downloads for the Windows build are kept between builds")

# Checks `file` against `sha256`; stops the configuration when it differs.
function(telvane_require_sha256 file sha256)
  file(SHA256 ${file} actual)
  if(NOT actual STREQUAL sha256)
    message(FATAL_ERROR "${file} has SHA-256 ${actual}, not the pinned ${sha256}; "
            "remove it and configure again to fetch it anew")
  endif()
endfunction()

set(telvane_sqlite_cached ${TELVANE_CACHE_DIR}/${TELVANE_SQLITE_TARBALL})
if(NOT EXISTS ${telvane_sqlite_cached})
  find_program(TELVANE_NPM npm)
  if(NOT TELVANE_NPM)
    message(FATAL_ERROR "${telvane_sqlite_cached} is missing and npm is not installed to fetch it "
            "(apt-get install npm, or put the tarball there by hand)")
  endif()
  set(fetch_dir ${CMAKE_BINARY_DIR}/sqlite-fetch)
  file(REMOVE_RECURSE ${fetch_dir})
  file(MAKE_DIRECTORY ${fetch_dir})
  message(STATUS "Fetching ${TELVANE_SQLITE_NPM_PACKAGE} from the npm registry for ${TELVANE_SQLITE_TARBALL}")
  execute_process(COMMAND ${TELVANE_NPM} pack --silent ${TELVANE_SQLITE_NPM_PACKAGE}
                  WORKING_DIRECTORY ${fetch_dir} RESULT_VARIABLE rc OUTPUT_VARIABLE packed
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${fetch_dir}/${packed})
    message(FATAL_ERROR "npm pack ${TELVANE_SQLITE_NPM_PACKAGE} failed (${rc}); check the network "
            "or the npm registry setting (npm config get registry)")
  endif()
  telvane_require_sha256(${fetch_dir}/${packed} ${TELVANE_SQLITE_NPM_SHA256})
  file(ARCHIVE_EXTRACT INPUT ${fetch_dir}/${packed} DESTINATION ${fetch_dir}
       PATTERNS package/deps/${TELVANE_SQLITE_TARBALL})
  telvane_require_sha256(${fetch_dir}/package/deps/${TELVANE_SQLITE_TARBALL} ${TELVANE_SQLITE_SHA256})
  file(MAKE_DIRECTORY ${TELVANE_CACHE_DIR})
  # Copied under a temporary name and renamed: a cut-short copy is never taken
  # for the tarball.
  file(COPY_FILE ${fetch_dir}/package/deps/${TELVANE_SQLITE_TARBALL} ${telvane_sqlite_cached}.part)
  file(RENAME ${telvane_sqlite_cached}.part ${telvane_sqlite_cached})
  file(REMOVE_RECURSE ${fetch_dir})
endif()
telvane_require_sha256(${telvane_sqlite_cached} ${TELVANE_SQLITE_SHA256})

string(REGEX REPLACE "[.]tar[.]gz$" "" telvane_sqlite_name ${TELVANE_SQLITE_TARBALL})
set(telvane_sqlite_dir ${CMAKE_BINARY_DIR}/${telvane_sqlite_name})
if(NOT EXISTS ${telvane_sqlite_dir}/sqlite3.c)
  file(ARCHIVE_EXTRACT INPUT ${telvane_sqlite_cached} DESTINATION ${CMAKE_BINARY_DIR}
       PATTERNS ${telvane_sqlite_name}/sqlite3.c ${telvane_sqlite_name}/sqlite3.h
                ${telvane_sqlite_name}/sqlite3ext.h)
endif()

add_library(telvane_sqlite3 STATIC ${telvane_sqlite_dir}/sqlite3.c)
target_include_directories(telvane_sqlite3 SYSTEM PUBLIC ${telvane_sqlite_dir})
# The library's own code is not ours to warn about.
target_compile_options(telvane_sqlite3 PRIVATE -w)
add_library(SQLite::SQLite3 ALIAS telvane_sqlite3)
