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

std::string Failure(const std::string& path, const char* what, int error) {
  return path + ": " + what + ": " + std::strerror(error) +
         "; make room on the disk and check that the folder can be written";
}

}  // namespace

ReplacingFile::ReplacingFile(std::string path) : path_(std::move(path)) {}

ReplacingFile::~ReplacingFile() {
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
  if (temporary_.empty()) {
    // The unnamed file gets a name of its own first: a rename is what
    // replaces the target (or a link in its place) in one step.
    for (int attempt = 0; attempt < 100 && temporary_.empty(); ++attempt) {
      const std::string name = path_ + "." + std::to_string(getpid()) + "-" + std::to_string(attempt);
      const std::string self = "/proc/self/fd/" + std::to_string(fd_);
      if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        temporary_ = name;
      } else if (errno != EEXIST) {
        why = Failure(path_, "cannot be put in place", errno);
        return false;
      }
    }
    if (temporary_.empty()) {
      why = Failure(path_, "cannot be put in place", EEXIST);
      return false;
    }
  }
  if (rename(temporary_.c_str(), path_.c_str()) != 0) {
    why = Failure(path_, "cannot be put in place", errno);
    return false;
  }
  temporary_.clear();
  close(fd_);
  fd_ = -1;
  const int dir = open(Folder(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

}  // namespace telvane::platform
