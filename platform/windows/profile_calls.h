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

// The value of key in section of the INI file file_name (a bare name, which
// the system looks up where it keeps or maps INI files, or a path in UTF-8),
// through the system's wide private-profile call, in UTF-8; nothing when the
// file, the section or the key is missing.
std::optional<std::string> SystemProfileString(const char* section, const char* key,
                                               const char* file_name);

// The text as it is where it is UTF-8, else read in the ANSI code page.
std::string Utf8OrAnsi(const std::string& text);

}  // namespace telvane::platform
