#include "platform/ansi_text.h"

#include <stdexcept>

Windows1252ToUtf8::Windows1252ToUtf8() : iconv_("UTF-8", "WINDOWS-1252") {
  if (!iconv_.IsOpen()) {
    throw std::runtime_error(
        "iconv cannot convert from WINDOWS-1252 to UTF-8; install the C library's character set "
        "modules (gconv)");
  }
}

std::string Windows1252ToUtf8::operator()(std::string_view text) const {
  // One byte of the code page is at most three bytes of UTF-8; a byte without
  // a character in the code page is passed over and becomes U+FFFD.
  std::string output;
  iconv_.Convert(text.data(), text.size(), 1, "\xEF\xBF\xBD", 3, output);
  return output;
}
