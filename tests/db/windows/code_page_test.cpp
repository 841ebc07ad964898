// The Windows side of driver text: the default is the system's ANSI code
// page, and the code pages Windows converts are read by number or by name,
// one byte or several per character, with every byte that is no character
// put in as "?".
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "db/text_encoding.h"

namespace {

using telvane::db::Windows1252Converter;

TEST(CodePages, TheDefaultIsTheSystemsAnsiCodePage) {
  const std::string expected = GetACP() == CP_UTF8 ? "UTF-8" : "CP" + std::to_string(GetACP());
  EXPECT_EQ(telvane::db::DefaultSourceTextEncoding(), expected);
  EXPECT_TRUE(telvane::db::IsKnownTextEncoding(expected));
}

TEST(CodePages, ConvertByNumberAndByName) {
  struct Case {
    const char* source;
    std::string in;
    std::string out;
    int replaced;
  } const cases[] = {
      {"CP850", "Caf\x82", "Caf\xE9", 0},  // é in the DOS code page
      {"IBM437",
       "\x9C"
       "5",
       "\xA3"
       "5",
       0},  // £
      {"WINDOWS-1250",
       "\xB3\xF3"
       "d\xBC",
       "?\xF3"
       "d?",
       2},                                           // ł ó d ź: ó alone is in 1252
      {"iso-8859-15", "\xA4 \xBD", "\x80 \x9C", 0},  // € œ
      {"SHIFT_JIS",
       "A\x82\xA0"
       "B",
       "A?B", 1},                           // あ: two bytes, one character
      {"SHIFT_JIS", "end\x82", "end?", 1},  // a lead byte cut short
      {"UTF-16BE", std::string("\0J\0\xE9", 4), "J\xE9", 0},
      // A high surrogate alone: "?", and reading goes on one byte on, as
      // iconv's on Linux does (D8 41 is a character 1252 lacks, 00 cut short).
      {"UTF-16LE",
       std::string("\x3D\xD8"
                   "A\0",
                   4),
       "???", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    ASSERT_TRUE(telvane::db::IsKnownTextEncoding(c.source));
    Windows1252Converter converter(c.source);
    std::string out;
    const auto result = converter.Convert(c.in.data(), c.in.size(), out);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(result.replaced, c.replaced);
  }
  EXPECT_FALSE(telvane::db::IsKnownTextEncoding("CP99999"));
  EXPECT_FALSE(telvane::db::IsKnownTextEncoding("LATIN-NONE"));
}

}  // namespace
