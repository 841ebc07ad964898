// The replacing file over the file system seam (file_system.h), one
// algorithm for every system; what differs is the file system's: a file
// without a name or one of a temporary name (NewUnnamed), a second link or a
// move for the earlier file (KeepAside), and on Windows an earlier file that
// cannot be replaced (kInUse), beside which the new one goes.
#include "platform/replacing_file.h"

#include <utility>

#include "platform/folder_separators.h"

namespace telvane::platform {
namespace {

// "telvane-report-<n>.txt" for "telvane-report.txt".
std::string OtherName(const std::string& name, int n) {
  const std::size_t dot = name.find_last_of('.');
  return dot != std::string::npos ? name.substr(0, dot) + "-" + std::to_string(n) + name.substr(dot)
                                  : name + "-" + std::to_string(n);
}

// How many second names of one process are tried before giving up.
constexpr int kNameTries = 100;

}  // namespace

ReplacingFile::ReplacingFile(std::string path, FileSystem& files)
    : files_(files), path_(std::move(path)), name_(LastPathName(path_)), placed_(path_) {}

ReplacingFile::~ReplacingFile() {
  if (committed_) PutBack();
  Discard();
  if (folder_ != kNoFile) files_.Close(folder_);
}

std::string ReplacingFile::Beside(const std::string& name) const {
  return path_.substr(0, path_.size() - name_.size()) + name;
}

std::string ReplacingFile::SecondName(int attempt) const {
  return name_ + "." + std::to_string(ProcessNumber()) + "-" + std::to_string(attempt);
}

void ReplacingFile::Discard() {
  if (file_ != kNoFile) files_.Close(file_);
  file_ = kNoFile;
  if (!temporary_.empty()) files_.RemoveIn(folder_, temporary_);
  temporary_.clear();
  written_ = false;
}

FileError ReplacingFile::Write(std::string_view content) {
  Discard();
  FileError error;
  if (folder_ == kNoFile) error = files_.OpenFolder(ParentFolder(path_), folder_);
  // A file without a name in the target's folder: a program that ends
  // before Commit leaves nothing behind. Where the system has none, a new
  // file of a name of its own (never an existing file or a link).
  if (!error) error = files_.NewUnnamed(folder_, name_, file_, temporary_);
  if (!error) error = files_.WriteAt(file_, 0, content.data(), content.size());
  if (!error) error = files_.Sync(file_);
  PathFacts facts;
  if (!error) error = files_.Facts(file_, facts);
  if (error) {
    Discard();
    return error;
  }
  identity_ = facts.identity;
  // A file with a name is reached by it from here on.
  if (!temporary_.empty()) {
    files_.Close(file_);
    file_ = kNoFile;
  }
  written_ = true;
  return {};
}

FileError ReplacingFile::Commit() {
  if (!written_) return {FileFault::kOther, 0, "nothing was written"};
  placed_ = path_;
  FileError error;
  // The file without a name gets one of its own first: a rename is what
  // replaces the target (or a link in its place) in one step.
  for (int attempt = 0; temporary_.empty() && attempt < kNameTries; ++attempt) {
    bool kept = false;
    error = files_.GiveName(folder_, file_, "", SecondName(attempt), kept);
    if (!error) temporary_ = SecondName(attempt);
    if (error && error.fault != FileFault::kExists) break;
  }
  if (temporary_.empty()) return error;
  if (file_ != kNoFile) files_.Close(file_);
  file_ = kNoFile;
  // What is at the target (a file, or a link itself) keeps a second name
  // until the caller knows whether the new file stays; one that cannot be
  // replaced is left where it is, and the new file goes beside it.
  PathFacts there;
  bool beside = false;
  if (files_.ExamineIn(folder_, name_, there).fault != FileFault::kMissing) {
    for (int attempt = 0; earlier_.empty() && attempt < kNameTries; ++attempt) {
      error = files_.KeepAside(folder_, name_, SecondName(attempt));
      if (!error) earlier_ = SecondName(attempt);
      if (error && error.fault != FileFault::kExists) break;
    }
    if (earlier_.empty() && error.fault != FileFault::kInUse) return error;
    beside = earlier_.empty();
  }
  if (!beside) {
    error = files_.ReplaceIn(folder_, temporary_, name_);
    if (error) {
      // The earlier file's second name goes; where it was moved, it moves back.
      PathFacts now;
      if (!earlier_.empty()) {
        if (!files_.ExamineIn(folder_, name_, now) && now.identity == there.identity) {
          files_.RemoveIn(folder_, earlier_);
        } else {
          files_.ReplaceIn(folder_, earlier_, name_);
        }
      }
      earlier_.clear();
      return error;
    }
  } else {
    // Beside the earlier file, under a name no file has.
    std::string other;
    error = files_.ErrorOf(FileFault::kExists);
    for (int n = 2; n < kNameTries && error.fault == FileFault::kExists; ++n) {
      bool kept = false;
      other = OtherName(name_, n);
      error = files_.GiveName(folder_, kNoFile, temporary_, other, kept);
      if (!error && kept) files_.RemoveIn(folder_, temporary_);
    }
    if (error) return error;
    placed_ = Beside(other);
  }
  temporary_.clear();
  files_.SyncFolder(folder_);
  committed_ = true;
  return {};
}

FileError ReplacingFile::PutBack() {
  if (!committed_) return {};
  committed_ = false;
  written_ = false;
  FileError error;
  if (placed_ != path_) {
    files_.RemoveIn(folder_, std::string(LastPathName(placed_)));
  } else if (!earlier_.empty()) {
    error = files_.ReplaceIn(folder_, earlier_, name_);
  } else {
    // Nothing was there: the new file goes, if the name is still its own.
    PathFacts there;
    error = files_.ExamineIn(folder_, name_, there);
    if (!error && there.identity == identity_) error = files_.RemoveIn(folder_, name_);
    if (error.fault == FileFault::kMissing) error = {};
  }
  if (!error) earlier_.clear();
  placed_ = path_;
  files_.SyncFolder(folder_);
  return error;
}

FileError ReplacingFile::Keep() {
  if (!committed_) return {};
  committed_ = false;
  written_ = false;
  FileError error = earlier_.empty() ? FileError{} : files_.RemoveIn(folder_, earlier_);
  if (!error) earlier_.clear();
  files_.SyncFolder(folder_);
  return error;
}

}  // namespace telvane::platform
