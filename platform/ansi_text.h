// The program's texts are bytes in the Windows-1252 code page; what people
// read (terminals, message boxes, reports) is UTF-8. This turns the one into
// the other through iconv.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

// Windows-1252 to UTF-8. A byte the code page leaves undefined becomes
// U+FFFD. Owns its conversion descriptor, so one object serves many texts.
class Windows1252ToUtf8 {
 public:
  // Throws std::runtime_error when the C library cannot convert at all.
  Windows1252ToUtf8();
  ~Windows1252ToUtf8();
  Windows1252ToUtf8(const Windows1252ToUtf8&) = delete;
  Windows1252ToUtf8& operator=(const Windows1252ToUtf8&) = delete;

  std::string operator()(std::string_view text) const;

 private:
  iconv_t cd_;
};
