// A file written whole as a file without a name in its folder, private to
// the user (mode 0600), then put in place by naming it and renaming it over
// the target: no link or earlier file at the target is ever written
// through, and a reader sees either the earlier file or the complete new
// one. Until Commit the target is untouched, and a program that ends before
// it (even killed) leaves nothing behind; only a kill between the naming and
// the rename of Commit leaves the new file under its temporary name. (On
// Windows, which has no files without a name, the file has its temporary
// name from the start, and its access rights are the folder's, inherited:
// platform/windows/replacing_file.cpp.)
#pragma once

#include <string>
#include <string_view>

namespace telvane::platform {

class ReplacingFile {
 public:
  explicit ReplacingFile(std::string path);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Writes `content` to the temporary file and syncs it. False with `why`
  // (the file, the cause and what to do) when that fails.
  bool Write(std::string_view content, std::string& why);
  // Renames the written file over the target and syncs the folder.
  bool Commit(std::string& why);

 private:
  std::string path_;
  int fd_ = -1;            // the written file, until it is in place (on Windows 0
                           // once written and closed)
  std::string temporary_;  // its temporary name; empty while it has none
};

}  // namespace telvane::platform
