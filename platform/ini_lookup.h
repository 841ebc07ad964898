// Inside the INI readers of platform/ini.h: the lookup of one value, which
// each system does its own way (posix/ini_files.cpp reads the file under
// IniDirectory(); windows/ini_files.cpp asks the system's private-profile
// calls), and the reading of the format, shared by both.
#pragma once

#include <istream>
#include <optional>
#include <string>

namespace telvane::platform {

// The value of key in section of the INI file file_name (a bare name or a
// path, as ini.h describes), or nothing when the file, the section or the
// key is missing.
std::optional<std::string> LookupProfileString(const char* section, const char* key,
                                               const char* file_name);

// The value of key in section of the INI text read from in, by the rules of
// platform/ini.h; nothing when the section or the key is missing.
std::optional<std::string> FindProfileString(std::istream& in, const char* section,
                                             const char* key);

// An INI file's text from its bytes, as the editors of both systems save it:
// after a UTF-16 byte-order mark (FF FE little-endian, FE FF big-endian:
// Notepad's "Unicode") the UTF-16 text made UTF-8; after a UTF-8 mark the
// rest; any other file its bytes as they are. `marked` says whether the
// file began with either mark, and so is UTF-8 now whatever its bytes were.
struct IniText {
  std::string text;
  bool marked = false;
};
IniText DecodeIniFile(std::string bytes);

// The value of key in section of an INI file's bytes (DecodeIniFile, then
// FindProfileString); `marked` as DecodeIniFile gives it.
std::optional<std::string> FindProfileStringIn(std::string bytes, const char* section,
                                               const char* key, bool* marked = nullptr);

}  // namespace telvane::platform
