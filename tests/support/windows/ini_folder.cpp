/*
 * Hands out paths in the folder that IniDirectory() names and remembers each name, so that the
 * destructor can delete those files and leave the rest of the folder alone.
 */
#include "tests/support/ini_folder.h"

#include <cstdio>

#include "platform/ini.h"
#include "tests/support/temp_dir.h"

namespace telvane::test {

IniFolder::IniFolder() : path_(IniDirectory()) {}

IniFolder::~IniFolder() {
  // A name whose file was never written only makes remove fail, which is ignored.
  for (const std::string& name : named_) std::remove((path_ + "\\" + name).c_str());
}

std::string IniFolder::file(const std::string& name) {
  named_.insert(name);
  return path_ + "\\" + name;
}

}  // namespace telvane::test
