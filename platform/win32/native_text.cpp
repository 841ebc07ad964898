// Texts between the program (UTF-8) and the system's W calls (UTF-16).
#include <windows.h>

#include "platform/win32/native.h"

namespace telvane::win32 {

namespace {

std::wstring FromCodePage(UINT code_page, DWORD flags, const std::string& text) {
  const int length = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(code_page, flags, text.data(), length, nullptr, 0);
  if (needed <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  MultiByteToWideChar(code_page, flags, text.data(), length, wide.data(), needed);
  return wide;
}

}  // namespace

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  // The program's texts are UTF-8; a text from elsewhere that is not is
  // taken as the Windows-1252 the store and the earlier edition use.
  std::wstring wide = FromCodePage(CP_UTF8, MB_ERR_INVALID_CHARS, text);
  return !wide.empty() ? wide : FromCodePage(1252, 0, text);
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int needed =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  std::string narrow(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), needed, nullptr, nullptr);
  return narrow;
}

}  // namespace telvane::win32
