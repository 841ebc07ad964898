// The fixture of the INI tests (ini_test.cpp and each system's
// ini_location_test.cpp): the folder bare INI file names are looked up in,
// for the test alone, and a file written into a folder.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/ini_folder.h"

namespace telvane::test {

class IniTest : public ::testing::Test {
 protected:
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  IniFolder dir_;
};

}  // namespace telvane::test
