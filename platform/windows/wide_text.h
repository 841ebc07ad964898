// The Windows side's texts: the program keeps paths and settings in UTF-8;
// the system's W calls take and give UTF-16. These two turn one into the
// other; a code page other than UTF-8 may be named (CP_ACP: the ANSI calls'
// texts).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace telvane::platform {

// The text in code_page as UTF-16. Without flags, an invalid sequence
// becomes U+FFFD; with MB_ERR_INVALID_CHARS, a text holding one gives
// nothing.
inline std::wstring Widen(std::string_view text, UINT code_page = CP_UTF8, DWORD flags = 0) {
  if (text.empty()) return {};
  const int n =
      MultiByteToWideChar(code_page, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(code_page, flags, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

// UTF-16 as text in code_page.
inline std::string Narrow(std::wstring_view wide, UINT code_page = CP_UTF8) {
  if (wide.empty()) return {};
  const int n = WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()),
                                    nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string text(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n,
                      nullptr, nullptr);
  return text;
}

// A path for the system's wide file calls: the UTF-8 path as UTF-16, and,
// when it is as long as the system's old limit or longer (MAX_PATH, less
// the room a folder's file names need), made a full path in the "\\?\"
// form, which the calls take up to 32767 characters long without the
// manifest's long-path awareness or the system setting that enables it. The
// form is the calls' alone: messages show the path as the user gave it.
inline std::wstring WidePath(std::string_view path) {
  std::wstring wide = Widen(path);
  constexpr std::size_t kShortLimit = MAX_PATH - 12;
  if (wide.size() < kShortLimit || wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\")) {
    return wide;
  }
  // A relative path, "." and "..", and "/" are resolved by the system only
  // outside the "\\?\" form: the full path first.
  DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return wide;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  if (n == 0 || n >= full.size()) return wide;
  full.resize(n);
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share\...
  return L"\\\\?\\" + full;
}

// The same path in UTF-8, for a library that makes the wide calls itself
// (SQLite).
inline std::string LongPathForm(std::string_view path) { return Narrow(WidePath(path)); }

// The system's text for an error code (GetLastError()), in UTF-8, without
// the line break the system puts at its end.
inline std::string SystemErrorText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text != nullptr ? text : L"", n);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L'.' || message.back() == L' ')) {
    message.pop_back();
  }
  if (message.empty()) return "system error " + std::to_string(error);
  return Narrow(message);
}

}  // namespace telvane::platform
