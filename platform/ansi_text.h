// The program's texts are bytes in the Windows-1252 code page; what people
// read (terminals, message boxes, reports) is UTF-8. This turns the one into
// the other through iconv.
#pragma once

#include <string>
#include <string_view>

#include "platform/iconv_text.h"

// Windows-1252 to UTF-8. A byte the code page leaves undefined becomes
// U+FFFD. Owns its conversion descriptor, so one object serves many texts.
class Windows1252ToUtf8 {
 public:
  // Throws std::runtime_error when the C library cannot convert at all.
  Windows1252ToUtf8();

  std::string operator()(std::string_view text) const;

 private:
  telvane::platform::IconvText iconv_;
};
