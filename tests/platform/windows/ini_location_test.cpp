// Where the Windows side looks up INI files: bare names where the system
// keeps them (the Windows folder), paths as given.
// The program's readers first: <windows.h> then names its own calls by macros.
#include "platform/ini.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/platform/ini_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using telvane::test::IniTest;
using telvane::test::TempDir;

TEST_F(IniTest, PathsAreTakenAsGivenAndBareNamesFromTheWindowsFolder) {
  TempDir elsewhere;
  Write(elsewhere.file("given.ini"), "[s]\nk=from path\n");
  EXPECT_EQ(ReadPrivateProfileString("s", "k", "", elsewhere.file("given.ini").c_str()),
            "from path");

  char windows[MAX_PATH];
  const UINT n = GetWindowsDirectoryA(windows, MAX_PATH);
  EXPECT_EQ(IniDirectory(), std::string(windows, n));
  EXPECT_EQ(IniFilePath("telvane.ini"), std::string(windows, n) + "\\telvane.ini");
  EXPECT_EQ(IniFilePath("C:\\elsewhere\\telvane.ini"), "C:\\elsewhere\\telvane.ini");

  // What the system's own call finds under the bare name is what the
  // program reads.
  Write(dir_.file("telvane.ini"), "[Source]\nEncoding=WINDOWS-1252\n");
  char system[64];
  GetPrivateProfileStringA("Source", "Encoding", "", system, sizeof system, "telvane.ini");
  EXPECT_STREQ(system, "WINDOWS-1252");
  EXPECT_EQ(ReadPrivateProfileString("Source", "Encoding", "", "telvane.ini"), "WINDOWS-1252");
}

}  // namespace
