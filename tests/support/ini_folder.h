// The folder where the INI readers look up bare file names, given to one
// test: on Linux a temporary folder that XDG_CONFIG_HOME names while the
// object lives; on Windows the system's own INI folder (the Windows folder
// of the test's Wine prefix), from which every file the test named through
// file() is removed when the object goes away.
#pragma once

#include <memory>
#include <set>
#include <string>

namespace telvane::test {

class TempDir;

class IniFolder {
 public:
  IniFolder();
  ~IniFolder();
  IniFolder(const IniFolder&) = delete;
  IniFolder& operator=(const IniFolder&) = delete;

  // The folder, as IniDirectory() gives it.
  const std::string& path() const { return path_; }
  // The path of a file in the folder (removed with the object).
  std::string file(const std::string& name);

 private:
  std::unique_ptr<TempDir> temp_;  // Linux: the folder itself
  std::string path_;
  std::set<std::string> named_;
};

}  // namespace telvane::test
