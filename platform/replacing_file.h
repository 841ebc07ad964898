// A file written whole under a temporary name in its folder, private to the
// user (mode 0600), then put in place by renaming it over the target: no
// link or earlier file at the target is ever written through, and a reader
// sees either the earlier file or the complete new one. Until Commit the
// target is untouched; a ReplacingFile destroyed before Commit removes its
// temporary file.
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

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string temporary_;  // empty when there is none
};

}  // namespace telvane::platform
