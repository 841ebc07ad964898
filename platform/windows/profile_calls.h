// The Windows side of INI files, between ini_files.cpp (the program's
// names, platform/ini.h) and profile_calls.cpp (the system's calls, with
// <windows.h>): the two are kept in files of their own, since <windows.h>
// names its calls as the program names its own.
#pragma once

#include <optional>
#include <string>

namespace telvane::platform {

// The folder where the system keeps INI files (the Windows folder), in UTF-8.
std::string SystemIniFolder();

// The value of key in section of the INI file file_name (bare_name: a bare
// name the system looks up where it keeps INI files; else a path in UTF-8),
// which lies at path, through the system's private-profile calls; nothing
// when the file, the section or the key is missing.
std::optional<std::string> SystemProfileString(const char* section, const char* key, const char* file_name,
                                               bool bare_name, const std::string& path);

}  // namespace telvane::platform
