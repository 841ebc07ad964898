# What the Windows build (a MinGW-w64 cross-build, cmake/mingw-*.cmake) takes
# in place of the Debian packages the Linux build finds: SQLite from the
# pinned amalgamation, GoogleTest built from Debian's sources with the cross
# compiler, the header-only JSON library, and Wine to run the tests.
include(${CMAKE_CURRENT_LIST_DIR}/sqlite_windows.cmake)

# MinGW's GCC 12 takes a string member of an object in a condition's
# declaration for a dangling pointer where none is (the same code is clean
# with the Linux compiler); the warning would fail a -Werror build.
add_compile_options(-Wno-dangling-pointer)

# find_package() of the folders below finds these targets (windows-packages/).
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/windows-packages)
set(nlohmann_json_DIR ${CMAKE_CURRENT_LIST_DIR}/windows-packages CACHE PATH "" FORCE)

# nlohmann/json is headers alone: the Debian package's folder is made
# reachable by itself (never all of /usr/include, which is Linux's).
set(telvane_json_include ${CMAKE_BINARY_DIR}/json-include)
if(NOT EXISTS ${telvane_json_include}/nlohmann/json.hpp)
  if(NOT EXISTS /usr/include/nlohmann/json.hpp)
    message(FATAL_ERROR "/usr/include/nlohmann/json.hpp is missing: apt-get install nlohmann-json3-dev")
  endif()
  file(MAKE_DIRECTORY ${telvane_json_include})
  file(CREATE_LINK /usr/include/nlohmann ${telvane_json_include}/nlohmann SYMBOLIC)
endif()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${telvane_json_include}
  INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${telvane_json_include})
set(nlohmann_json_FOUND TRUE)

if(TELVANE_BUILD_TESTS)
  set(TELVANE_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources (package googletest)")
  if(NOT EXISTS ${TELVANE_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "${TELVANE_GOOGLETEST_SOURCE} holds no GoogleTest sources: apt-get install googletest")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(${TELVANE_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  foreach(lib gtest gtest_main gmock gmock_main)
    target_compile_options(${lib} PRIVATE -w)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
  set(GTest_FOUND TRUE)

  # Each test program runs under Wine in a prefix of the build folder's own
  # (made on first use; no display needed), with what the tests need of the
  # host passed on: see cmake/wine-run.sh.
  find_program(TELVANE_WINE wine REQUIRED)
  set(TELVANE_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                 WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
  # A test that writes the INI files of the prefix's Windows folder runs
  # under this command: one such test at a time across every ctest of this
  # build, which RESOURCE_LOCK alone keeps within one ctest. The lock is held
  # by flock itself (-o), never by the test's children such as a Wine server.
  set(TELVANE_WINDOWS_FOLDER_LOCK flock -o ${TELVANE_WINEPREFIX}/windows-folder.lock)
  # The prefix is made here, once: making it takes Wine many seconds, longer
  # than a test program's listing may take.
  if(NOT EXISTS ${TELVANE_WINEPREFIX}/system.reg)
    message(STATUS "Making the Wine prefix ${TELVANE_WINEPREFIX}")
    execute_process(COMMAND ${CMAKE_BINARY_DIR}/wine-run cmd /c exit 0 OUTPUT_QUIET ERROR_QUIET)
  endif()
  # Each test program is listed when ctest runs, not while the build runs
  # many programs at once; the first Wine start of a session also starts
  # Wine's services, which takes longer than GoogleTest's 5 seconds
  # (gtest_discover_tests(... ${TELVANE_GTEST_DISCOVERY}) in tests/).
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
  set(TELVANE_GTEST_DISCOVERY DISCOVERY_TIMEOUT 60)
endif()
