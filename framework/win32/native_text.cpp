// Texts between the program (UTF-8) and the system's W calls (UTF-16).
#include <windows.h>

#include "framework/win32/native.h"
#include "platform/windows/wide_text.h"

namespace telvane::win32 {

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  // The program's texts are UTF-8; a text from elsewhere that is not is
  // taken as the Windows-1252 the store and the earlier edition use.
  std::wstring wide = platform::Widen(text, CP_UTF8, MB_ERR_INVALID_CHARS);
  return !wide.empty() ? wide : platform::Widen(text, 1252);
}

std::string Utf8(const std::wstring& text) { return platform::Narrow(text); }

}  // namespace telvane::win32
