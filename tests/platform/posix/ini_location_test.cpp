// Where the POSIX side looks up INI files: bare names in $XDG_CONFIG_HOME
// (or ~/.config), paths as given.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/ini.h"
#include "tests/platform/ini_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using telvane::test::IniTest;
using telvane::test::TempDir;

TEST_F(IniTest, PathsAreTakenAsGivenAndBareNamesFromTheConfigFolder) {
  TempDir elsewhere;
  Write(elsewhere.file("given.ini"), "[s]\nk=from path\n");
  EXPECT_EQ(ReadPrivateProfileString("s", "k", "", elsewhere.file("given.ini").c_str()),
            "from path");
  EXPECT_EQ(IniFilePath("telvane.ini"), dir_.file("telvane.ini"));

  unsetenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  const std::string saved = home != nullptr ? home : "";
  setenv("HOME", elsewhere.path().c_str(), 1);
  EXPECT_EQ(IniDirectory(), elsewhere.path().string() + "/.config");
  setenv("XDG_CONFIG_HOME", "", 1);  // empty counts as unset
  EXPECT_EQ(IniDirectory(), elsewhere.path().string() + "/.config");
  setenv("HOME", saved.c_str(), 1);
}

}  // namespace
