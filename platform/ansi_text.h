// The program's texts are bytes in the Windows-1252 code page; what people
// read (terminals, message boxes, reports) is UTF-8, and drivers deliver
// Unicode text. This is the one conversion between them, the same on every
// system (no iconv, no system call): the code page's table and a strict
// UTF-8 reader.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace telvane::platform {

// The character a Windows-1252 byte stands for; nothing for the five bytes
// the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D).
std::optional<char32_t> Windows1252Char(unsigned char byte);
// The Windows-1252 byte of a character; nothing when the code page has none.
std::optional<unsigned char> Windows1252Byte(char32_t c);
// The tag characters (U+E0000 to U+E007F), which mark the language of the
// text around them and have no form of their own: a conversion into the
// code page leaves them out (as the C library's iconv on Linux always did),
// neither written nor counted as replaced.
constexpr bool IsTagCharacter(char32_t c) { return c >= 0xE0000 && c <= 0xE007F; }

// The character of the well-formed UTF-8 sequence at the start of `text` and
// its length in bytes; nothing when no well-formed sequence starts there (a
// stray continuation byte, an overlong form, a surrogate, a value beyond
// U+10FFFF, a sequence cut short). A reader then passes over one byte.
struct Utf8Char {
  char32_t c;
  std::size_t length;
};
std::optional<Utf8Char> ReadUtf8Char(std::string_view text);

// Appends the UTF-8 form of c to out.
void AppendUtf8(char32_t c, std::string& out);

}  // namespace telvane::platform

// Windows-1252 to UTF-8. A byte the code page leaves undefined becomes
// U+FFFD. Keeps no state between texts; one object serves many.
class Windows1252ToUtf8 {
 public:
  std::string operator()(std::string_view text) const;
};
