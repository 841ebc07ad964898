/*
 * Gives a test its own temporary folder for settings, by pointing XDG_CONFIG_HOME of the whole
 * process at a TempDir for the object's lifetime.
 */
#include "tests/support/ini_folder.h"

#include <cstdlib>

#include "tests/support/temp_dir.h"

namespace telvane::test {

// path_ is read from temp_, so the class must declare temp_ first, whatever order stands here.
IniFolder::IniFolder() : temp_(std::make_unique<TempDir>()), path_(temp_->path().string()) {
  setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
}

// This body runs before the members are destroyed, so the variable is gone before temp_ removes
// the folder.
IniFolder::~IniFolder() { unsetenv("XDG_CONFIG_HOME"); }

std::string IniFolder::file(const std::string& name) { return temp_->file(name); }

}  // namespace telvane::test
