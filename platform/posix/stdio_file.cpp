/*
 * Opens a C stream, passing path and mode to fopen unchanged.
 */
#include "platform/stdio_file.h"

namespace telvane::platform {

std::FILE* OpenStdioFile(const char* path, const char* mode) { return std::fopen(path, mode); }

}  // namespace telvane::platform
