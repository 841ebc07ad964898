// Private-profile reading: lookup rules, defaults, the size limit, on every
// system (where bare file names are looked up is each system's own:
// posix/ini_location_test.cpp, windows/ini_location_test.cpp).
#include "platform/ini.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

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
  // The file holds the same key in another section, twice in the right one, and a second section
  // of the same name. A lookup must therefore match the section, take the first key and still go
  // on into the repeated section. The default is one blank, which tells a missing key from
  // "empty=", whose value is "".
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
      {"Calvendra", "empty", "morlex.ini", 250, ""},                 // present but empty
      {"Calvendra", "noequals", "morlex.ini", 250, " "},             // no key there
      {"Calvendra", "late", "morlex.ini", 250, "in a repeated section"},
      {"Calvendra", "missing", "morlex.ini", 250, " "},
      {"Nowhere", "user_dir", "morlex.ini", 250, " "},
      {"Calvendra", "user_dir", "absent.ini", 250, " "},
      {"Calvendra", "user_dir", "morlex.ini", 5, "C:\\C"},           // size-1 characters
      {"Calvendra", "user_dir", "morlex.ini", 1, ""},
      {"Calvendra", "missing", "morlex.ini", 1, ""},                 // the default is cut too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key + "/" + c.file + " size " +
                 std::to_string(c.size));
    char buffer[260];
    // The largest size is 250 and the buffer holds 260, so the byte just past the size can be
    // checked in each case. With size 5, four characters and the closing NUL fit: "C:\C". With
    // size 1 only the NUL fits and the result is 0.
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
       "\xEF\xBB\xBF" "C:\\CALV"},
      {bom, "Calvendra", "user_dir", "default"},  // nothing but the mark
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case overwrites the same file, so the read below must see the new text and not that of
    // the case before.
    Write(dir_.file("morlex.ini"), c.text);
    EXPECT_EQ(ReadPrivateProfileString(c.section, c.key, "default", "morlex.ini"), c.expected);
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
