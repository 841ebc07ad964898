// Private-profile reading: lookup rules, defaults, the size limit, on every
// system (where bare file names are looked up is each system's own:
// posix/ini_location_test.cpp, windows/ini_location_test.cpp).
#include "platform/ini.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "tests/platform/ini_fixture.h"

namespace {

using telvane::test::IniTest;

// Writes small INI files into the test's own folder and checks what the profile functions read
// back from them. The files are written by full path but read by bare name, so the lookup has to
// go through the folder the fixture sets up. One function copies into a buffer of a given size,
// one returns a whole string and one returns an integer. The defaults passed in differ from the
// stored values, which lets a result show whether the key was found.
const char kMorlex[] =
    "; the product's settings\r\n"
    "[Other]\r\n"
    "user_dir=C:\\WRONG\r\n"
    "[ calvendra ]\r\n"
    "  USER_DIR =  C:\\CALV\\USER  \r\n"
    "user_dir=C:\\SECOND\r\n"
    "quoted=\"  spaced  \"\r\n"
    "empty=\r\n"
    "noequals\r\n"
    "[Calvendra]\r\n"
    "late=in a repeated section\r\n";

TEST_F(IniTest, LooksUpCaseInsensitivelyAndFallsBackToTheDefault) {
  Write(dir_.file("morlex.ini"), kMorlex);
  struct Case {
    const char* section;
    const char* key;
    const char* file;
    int size;
    const char* expected;
  } cases[] = {
      {"Calvendra", "user_dir", "morlex.ini", 250, "C:\\CALV\\USER"},  // first match wins
      {"CALVENDRA", "User_Dir", "morlex.ini", 250, "C:\\CALV\\USER"},
      {"Calvendra", "quoted", "morlex.ini", 250, "  spaced  "},
      {"Calvendra", "empty", "morlex.ini", 250, ""},      // present but empty
      {"Calvendra", "noequals", "morlex.ini", 250, " "},  // no key there
      {"Calvendra", "late", "morlex.ini", 250, "in a repeated section"},
      {"Calvendra", "missing", "morlex.ini", 250, " "},
      {"Nowhere", "user_dir", "morlex.ini", 250, " "},
      {"Calvendra", "user_dir", "absent.ini", 250, " "},
      {"Calvendra", "user_dir", "morlex.ini", 5, "C:\\C"},  // size-1 characters
      {"Calvendra", "user_dir", "morlex.ini", 1, ""},
      {"Calvendra", "missing", "morlex.ini", 1, ""},  // the default is cut too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key + "/" + c.file + " size " +
                 std::to_string(c.size));
    char buffer[260];
    std::memset(buffer, 'x', sizeof buffer);
    const int n = GetPrivateProfileString(c.section, c.key, " ", buffer, c.size, c.file);
    EXPECT_STREQ(buffer, c.expected);
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected)));
    EXPECT_EQ(buffer[c.size], 'x');  // nothing written past the size given
  }
}

TEST_F(IniTest, AByteOrderMarkAtTheStartIsIgnored) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    std::string text;
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {bom + "[Calvendra]\r\nuser_dir=C:\\CALV\r\n", "Calvendra", "user_dir", "C:\\CALV"},
      {bom + "  [Calvendra]\nuser_dir=C:\\CALV\n", "calvendra", "USER_DIR", "C:\\CALV"},
      {bom + "; settings\n[Calvendra]\nuser_dir=C:\\CALV\n", "Calvendra", "user_dir", "C:\\CALV"},
      {bom + "\r\n[Settings]\nPreviewPages=2\n", "Settings", "PreviewPages", "2"},
      // Only the file's first bytes: a mark further on stays part of the line.
      {"[Calvendra]\n" + bom + "user_dir=C:\\CALV\n", "Calvendra", "user_dir", "default"},
      {"[Calvendra]\nuser_dir=" + bom + "C:\\CALV\n", "Calvendra", "user_dir",
       "\xEF\xBB\xBF"
       "C:\\CALV"},
      {bom, "Calvendra", "user_dir", "default"},  // nothing but the mark
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Write(dir_.file("morlex.ini"), c.text);
    EXPECT_EQ(ReadPrivateProfileString(c.section, c.key, "default", "morlex.ini"), c.expected);
  }
}

// UTF-16 as an editor saves it: the byte-order mark, then each character's
// code units (little- or big-endian); the text here is ASCII or given as
// code points.
std::string Utf16(std::u32string_view text, bool little) {
  std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
  const auto unit = [&](char16_t u) {
    const char low = static_cast<char>(u & 0xFF), high = static_cast<char>(u >> 8);
    bytes += little ? std::string{low, high} : std::string{high, low};
  };
  for (const char32_t c : text) {
    if (c >= 0x10000) {
      unit(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      unit(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      unit(static_cast<char16_t>(c));
    }
  }
  return bytes;
}

// The layouts in which morlex.ini is met: saved as UTF-8 with a mark (the
// section first, or after a comment or another section), as UTF-16 in either
// order of bytes, and as the earlier edition's editors saved it, in
// Windows-1252 without a mark. Values come back in UTF-8; an unmarked file's
// bytes that are no UTF-8 are the ANSI code page's on Windows (Windows-1252
// there) and stay as they are on Linux, where a path is its bytes.
TEST_F(IniTest, EveryEncodingOfTheFileGivesTheValueInUtf8) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string jose = "C:\\Jos\xC3\xA9 N\xC3\xBA\xC3\xB1\x65z";  // C:\José Núñez
  const std::u32string greekAndMore =
      U"C:\\\u0395\u03BB\u03AD\u03BD\u03B7\\\u6771\u4EAC\\\U0001F600";
  const std::string greekAndMoreUtf8 =
      "C:\\\xCE\x95\xCE\xBB\xCE\xAD\xCE\xBD\xCE\xB7\\\xE6\x9D\xB1\xE4\xBA\xAC\\\xF0\x9F\x98\x80";
#ifdef _WIN32
  const std::string ansiJose = jose;
#else
  const std::string ansiJose = "C:\\Jos\xE9 N\xFA\xF1\x65z";
#endif
  struct Case {
    const char* layout;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"UTF-8 with a mark, the section first", bom + "[Calvendra]\r\nuser_dir=" + jose + "\r\n",
       jose},
      {"UTF-8 with a mark, a comment first",
       bom + "; Calvendra\r\n[Calvendra]\r\nuser_dir=" + jose + "\r\n", jose},
      {"UTF-8 with a mark, another section first",
       bom + "[Settings]\r\nPreviewPages=2\r\n\r\n[Calvendra]\r\nuser_dir=" + jose + "\r\n", jose},
      {"UTF-8 without a mark", "[Other]\nk=v\n[Calvendra]\nuser_dir=" + jose + "\n", jose},
      {"Windows-1252 without a mark",
       "; f\xFCr Calvendra\r\n[Calvendra]\r\nuser_dir=C:\\Jos\xE9 N\xFA\xF1\x65z\r\n", ansiJose},
      {"UTF-16 little-endian, another section first",
       Utf16(U"[Other]\r\nuser_dir=C:\\WRONG\r\n[Calvendra]\r\nuser_dir=" + greekAndMore + U"\r\n",
             true),
       greekAndMoreUtf8},
      {"UTF-16 big-endian, the section first",
       Utf16(U"[Calvendra]\r\nuser_dir=" + greekAndMore + U"\r\n", false), greekAndMoreUtf8},
      {"UTF-16 with a last odd byte", Utf16(U"[Calvendra]\nuser_dir=C:\\CALV\n", true) + "x",
       "C:\\CALV"},
      {"UTF-16 with an unpaired surrogate",
       Utf16(U"[Calvendra]\nuser_dir=C:\\", true) + std::string("\x00\xD8", 2) +
           Utf16(U"X\n", true).substr(2),
       "C:\\\xEF\xBF\xBDX"},
      {"UTF-16, nothing but the mark", "\xFF\xFE", "default"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    Write(dir_.file("morlex.ini"), c.bytes);
    EXPECT_EQ(ReadPrivateProfileString("Calvendra", "user_dir", "default", "morlex.ini"),
              c.expected);
  }
}

// Not even a closing NUL is written, and the result is 0 although the default is not empty.
TEST_F(IniTest, SizeZeroWritesNothing) {
  char buffer[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(GetPrivateProfileString("a", "b", "default", buffer, 0, "none.ini"), 0);
  EXPECT_EQ(buffer[0], 'x');
}

TEST_F(IniTest, LongValuesAreReadWholeWithoutALimit) {
  // 300 characters are more than the 250-byte buffer below can take: the string function returns
  // them all, the buffer function 249 and a NUL.
  const std::string dir(300, 'd');
  Write(dir_.file("morlex.ini"), "[Calvendra]\nuser_dir=" + dir + "\n");
  EXPECT_EQ(ReadPrivateProfileString("Calvendra", "user_dir", " ", "morlex.ini"), dir);
  EXPECT_EQ(ReadPrivateProfileString("Calvendra", "nokey", " ", "morlex.ini"), " ");
  char buffer[250];
  EXPECT_EQ(GetPrivateProfileString("Calvendra", "user_dir", " ", buffer, 250, "morlex.ini"), 249);
}

// A key that is present but does not start with a number gives 0, not the default: "x1" reads as 0
// and "-3 pages" as -3. The default 7 is returned only for the missing key.
TEST_F(IniTest, IntegersReadTheirLeadingDigits) {
  Write(dir_.file("telvane.ini"), "[Settings]\nPreviewPages=2\nBad=x1\nNeg=-3 pages\n");
  EXPECT_EQ(GetPrivateProfileInt("settings", "previewpages", 7, "telvane.ini"), 2);
  EXPECT_EQ(GetPrivateProfileInt("Settings", "Bad", 7, "telvane.ini"), 0);
  EXPECT_EQ(GetPrivateProfileInt("Settings", "Neg", 7, "telvane.ini"), -3);
  EXPECT_EQ(GetPrivateProfileInt("Settings", "Missing", 7, "telvane.ini"), 7);
}

}  // namespace
