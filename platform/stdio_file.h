// A C stream on a file named by a UTF-8 path: fopen on POSIX; on Windows
// the wide call (_wfopen), since fopen takes the ANSI code page and would
// miss a file whose name it cannot hold.
#pragma once

#include <cstdio>

namespace telvane::platform {

// As fopen(path, mode); null with errno set when the file cannot be opened.
std::FILE* OpenStdioFile(const char* path, const char* mode);

}  // namespace telvane::platform
