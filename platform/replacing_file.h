// A file written whole as a file without a name in its folder, private to
// the user (mode 0600), then put in place by naming it and renaming it over
// the target: no link or earlier file at the target is ever written
// through, and a reader sees either the earlier file or the complete new
// one. Until Commit the target is untouched, and a program that ends before
// it (even killed) leaves nothing behind. What was at the target is kept
// under a second name beside it from Commit until Keep (which removes that
// name) or PutBack (which renames it back over the new file); a kill in
// between leaves it under that name ("<target>.<process>-<n>"), and a kill
// between the naming and the rename of Commit leaves the new file so.
// (On Windows, which has no files without a name, the file has its
// temporary name from the start, and its access rights are the folder's,
// inherited: platform/windows/replacing_file.cpp. There an earlier file that
// another program holds open or that is read-only is not replaced: the new
// file goes beside it under another name, Placed().)
#pragma once

#include <string>
#include <string_view>

namespace telvane::platform {

class ReplacingFile {
 public:
  explicit ReplacingFile(std::string path);
  // Puts back what was at the target when Commit was neither kept nor put back.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Writes `content` to the temporary file and syncs it. False with `why`
  // (the file, the cause and what to do) when that fails.
  bool Write(std::string_view content, std::string& why);
  // Puts the written file in place (keeping what was there aside) and syncs
  // the folder. False with `why` when the target is as it was.
  bool Commit(std::string& why);
  // After Commit: what was at the target is there again (nothing, where
  // nothing was), and the new file is gone. False with `why` when it could
  // not be put back: the earlier file then keeps its second name.
  bool PutBack(std::string& why);
  // After Commit: the new file stays, the earlier one goes. False with `why`
  // when the earlier file's second name could not be removed.
  bool Keep(std::string& why);
  // Where Commit put the file: the target, or the other name it took.
  const std::string& Placed() const { return placed_; }

 private:
  std::string path_;
  std::string placed_;
  int fd_ = -1;            // the written file, until it is in place (on Windows 0
                           // once written and closed)
  std::string temporary_;  // its temporary name; empty while it has none
  std::string earlier_;    // the earlier file's second name, from Commit until Keep or PutBack
  bool committed_ = false; // in place, neither kept nor put back yet
};

}  // namespace telvane::platform
