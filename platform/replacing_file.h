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
// Every call goes through a FileSystem (file_system.h), the store's, so that
// a test's file system reaches the report as it reaches the store. (On
// Windows, which has no files without a name, the file has its temporary
// name from the start, its access rights are the folder's, inherited, and
// the earlier file is moved aside rather than linked; there an earlier file
// that another program holds open or that is read-only is not replaced: the
// new file goes beside it under another name, Placed().)
#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace telvane::platform {

class ReplacingFile {
 public:
  explicit ReplacingFile(std::string path, FileSystem& files = DefaultFileSystem());
  // Puts back what was at the target when Commit was neither kept nor put back.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Each call returns what stopped it (nothing when it did its part); the
  // caller words the message.
  // Writes `content` to the temporary file and syncs it.
  FileError Write(std::string_view content);
  // Puts the written file in place (keeping what was there aside) and syncs
  // the folder. On an error the target is as it was.
  FileError Commit();
  // After Commit: what was at the target is there again (nothing, where
  // nothing was), and the new file is gone. On an error the earlier file
  // keeps its second name (Aside()), or where nothing was, the new file
  // stays at the target.
  FileError PutBack();
  // After Commit: the new file stays, the earlier one goes. On an error the
  // earlier file keeps its second name (Aside()).
  FileError Keep();
  // Where Commit put the file: the target, or the other name it took.
  const std::string& Placed() const { return placed_; }
  // Where the earlier file is kept from Commit until Keep or PutBack, and
  // after one of them failed; empty when there is none.
  std::string Aside() const { return earlier_.empty() ? std::string() : Beside(earlier_); }

 private:
  // The path of `name` in the target's folder, written as the target is.
  std::string Beside(const std::string& name) const;
  // A second name of this process for the target's name, one per attempt.
  std::string SecondName(int attempt) const;
  // Closes and removes the written file that is not in place yet.
  void Discard();

  FileSystem& files_;
  std::string path_;
  std::string name_;  // the target's name in its folder
  std::string placed_;
  FileHandle folder_ = kNoFile;  // the target's folder, from the first Write on
  FileHandle file_ = kNoFile;    // the written file while it has no name
  FileIdentity identity_;        // which file the written one is
  std::string temporary_;        // its temporary name in the folder; empty while it has none
  std::string earlier_;     // the earlier file's second name, from Commit until Keep or PutBack
  bool written_ = false;    // written and not yet put in place
  bool committed_ = false;  // in place, neither kept nor put back yet
};

}  // namespace telvane::platform
