#include "platform/replacing_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace telvane::platform {
namespace {

constexpr mode_t kPrivate = 0600;

std::string Folder(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The cause and what to do about it: room only for a full disk.
std::string Failure(const std::string& path, const char* what, int error) {
  const char* advice = error == ENOSPC || error == EDQUOT ? "make room on the disk and run again"
                       : error == EROFS ? "the disk is read-only: convert into a folder on a disk that can be written"
                       : error == EACCES || error == EPERM
                           ? "you may not write in its folder: make the folder writable for you and run again"
                           : "check the disk and that its folder can be written, and run again";
  return path + ": " + what + ": " + std::strerror(error) + "; " + advice;
}

void SyncFolder(const std::string& path) {
  const int dir = open(Folder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

}  // namespace

ReplacingFile::ReplacingFile(std::string path) : path_(std::move(path)), placed_(path_) {}

ReplacingFile::~ReplacingFile() {
  if (committed_) {
    std::string why;
    PutBack(why);
  }
  if (fd_ >= 0) close(fd_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

bool ReplacingFile::Write(std::string_view content, std::string& why) {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  // A file without a name in the target's folder: a program that ends before
  // Commit leaves nothing behind. Where the file system cannot make one, a
  // new file of a name of its own (never an existing file or a link).
  fd_ = open(Folder(path_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kPrivate);
  if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    std::vector<char> name(path_.begin(), path_.end());
    const char suffix[] = ".XXXXXX";
    name.insert(name.end(), suffix, suffix + sizeof suffix);
    fd_ = mkostemp(name.data(), O_CLOEXEC);  // mode 0600
    if (fd_ >= 0) temporary_ = name.data();
  }
  if (fd_ < 0) {
    why = Failure(path_, "cannot be written", errno);
    return false;
  }
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = write(fd_, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = Failure(path_, "cannot be written", n < 0 ? errno : ENOSPC);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  if (fsync(fd_) != 0) {
    why = Failure(path_, "cannot be written", errno);
    return false;
  }
  return true;
}

bool ReplacingFile::Commit(std::string& why) {
  if (fd_ < 0) {
    why = path_ + ": nothing was written";
    return false;
  }
  // A second name for the file (the new one without a name, the earlier
  // one at the target), never over a file that is there.
  const auto secondName = [&](const char* from, int flags, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string candidate = path_ + "." + std::to_string(getpid()) + "-" + std::to_string(attempt);
      if (linkat(AT_FDCWD, from, AT_FDCWD, candidate.c_str(), flags) == 0) {
        name = candidate;
        return true;
      }
      if (errno != EEXIST) return false;
    }
    errno = EEXIST;
    return false;
  };
  if (temporary_.empty()) {
    // The unnamed file gets a name of its own first: a rename is what
    // replaces the target (or a link in its place) in one step.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (!secondName(self.c_str(), AT_SYMLINK_FOLLOW, temporary_)) {
      why = Failure(path_, "cannot be put in place", errno);
      return false;
    }
  }
  // What is at the target (a file, or a link itself) keeps a second name
  // until the caller knows whether the new file stays.
  struct stat there {};
  if (lstat(path_.c_str(), &there) == 0 && !secondName(path_.c_str(), 0, earlier_)) {
    why = Failure(path_, "cannot be put in place", errno);
    return false;
  }
  if (rename(temporary_.c_str(), path_.c_str()) != 0) {
    why = Failure(path_, "cannot be put in place", errno);
    if (!earlier_.empty()) unlink(earlier_.c_str());
    earlier_.clear();
    return false;
  }
  temporary_.clear();
  SyncFolder(path_);
  committed_ = true;
  return true;
}

bool ReplacingFile::PutBack(std::string& why) {
  if (!committed_) return true;
  committed_ = false;
  bool ok = true;
  if (!earlier_.empty()) {
    ok = rename(earlier_.c_str(), path_.c_str()) == 0;
    if (!ok) {
      why = path_ + ": the earlier file could not be put back (" + std::strerror(errno) + "); it is kept as " +
            earlier_ + ": rename it to " + path_;
    }
  } else {
    // Nothing was there: the new file goes, if the name is still its own.
    struct stat ours {}, there {};
    if (fd_ >= 0 && fstat(fd_, &ours) == 0 && lstat(path_.c_str(), &there) == 0 && ours.st_dev == there.st_dev &&
        ours.st_ino == there.st_ino) {
      unlink(path_.c_str());
    }
  }
  earlier_.clear();
  SyncFolder(path_);
  return ok;
}

bool ReplacingFile::Keep(std::string& why) {
  if (!committed_) return true;
  committed_ = false;
  const bool ok = earlier_.empty() || unlink(earlier_.c_str()) == 0;
  if (!ok) why = "the earlier " + path_ + " is still there as " + earlier_ + " (" + std::strerror(errno) + "): remove it";
  earlier_.clear();
  SyncFolder(path_);
  return ok;
}

}  // namespace telvane::platform
