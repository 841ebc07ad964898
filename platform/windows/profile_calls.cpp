// The system's private-profile call and code page for the Windows side of
// INI files (ini_files.cpp), in a file of their own: <windows.h> names its
// calls as platform/ini.h names the program's (GetPrivateProfileString), and
// the two never meet in one file.
#include <windows.h>

#include <string_view>
#include <vector>

#include "platform/ansi_text.h"
#include "platform/windows/profile_calls.h"
#include "platform/windows/wide_text.h"

namespace {

// Handed to the system as the default: no value is ever this, so getting it
// back means the file, section or key is missing.
constexpr wchar_t kMissingWide[] = L"\x01telvane:missing\x02";

bool IsUtf8(std::string_view text) {
  while (!text.empty()) {
    const auto c = telvane::platform::ReadUtf8Char(text);
    if (!c) return false;
    text.remove_prefix(c->length);
  }
  return true;
}

// The system's answer in its wide form, whatever its length.
std::wstring AskWide(const wchar_t* section, const wchar_t* key, const wchar_t* file) {
  std::vector<wchar_t> buffer(256);
  while (true) {
    const DWORD n = GetPrivateProfileStringW(section, key, kMissingWide, buffer.data(),
                                             static_cast<DWORD>(buffer.size()), file);
    if (n + 1 < buffer.size()) return std::wstring(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

namespace telvane::platform {

std::string SystemIniFolder() {
  std::vector<wchar_t> folder(MAX_PATH);
  UINT n = GetWindowsDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  if (n >= folder.size()) {
    folder.resize(n + 1);
    n = GetWindowsDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  }
  return Narrow(std::wstring_view(folder.data(), n));
}

std::optional<std::string> SystemProfileString(const char* section, const char* key,
                                               const char* file_name) {
  const std::wstring wide =
      AskWide(Widen(section).c_str(), Widen(key).c_str(), Widen(file_name).c_str());
  if (wide == kMissingWide) return std::nullopt;
  return Narrow(wide);
}

std::string Utf8OrAnsi(const std::string& text) {
  return IsUtf8(text) ? text : Narrow(Widen(text, CP_ACP));
}

}  // namespace telvane::platform
