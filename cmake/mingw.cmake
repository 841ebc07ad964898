# Cross-builds the Windows programs with MinGW-w64's compilers of the posix
# thread model (std::thread and std::mutex need it), linked statically so that
# telvane.exe and qordump.exe need no DLL of the compiler beside them. Tests
# run under Wine (CMAKE_CROSSCOMPILING_EMULATOR, set by the build). Included
# by mingw-x86_64.cmake and mingw-i686.cmake, which set the processor.
set(CMAKE_SYSTEM_NAME Windows)
set(TELVANE_MINGW_TRIPLET ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${TELVANE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TELVANE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TELVANE_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TELVANE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
