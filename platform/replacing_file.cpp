/*
 * Replaces a file in two steps, so that the target changes only by a rename. Write puts the whole
 * content into a new temporary file beside the target and syncs it; Commit, called after a
 * successful Write, moves it into place. temporary_ carries the name between the two, and while it
 * is set the destructor deletes that file.
 */
#include "platform/replacing_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace telvane::platform {
namespace {

std::string Folder(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // A slash at position 0 is the root itself: "/a" gives "/", while "/a/b" gives "/a".
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Failure(const std::string& path, const char* what, int error) {
  return path + ": " + what + ": " + std::strerror(error) +
         "; make room on the disk and check that the folder can be written";
}

}  // namespace

ReplacingFile::ReplacingFile(std::string path) : path_(std::move(path)) {}

ReplacingFile::~ReplacingFile() {
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

bool ReplacingFile::Write(std::string_view content, std::string& why) {
  if (!temporary_.empty()) unlink(temporary_.c_str());
  std::vector<char> name(path_.begin(), path_.end());
  const char suffix[] = ".XXXXXX";
  // sizeof counts the closing null, which mkostemp needs to find the end of the name.
  name.insert(name.end(), suffix, suffix + sizeof suffix);
  // mkstemp makes the file new (never an existing one or a link) with mode 0600.
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    why = Failure(path_, "cannot be written", errno);
    return false;
  }
  temporary_ = name.data();
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so a full disk is reported instead.
      why = Failure(path_, "cannot be written", n < 0 ? errno : ENOSPC);
      close(fd);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the target's name on
  // incomplete content.
  if (fsync(fd) != 0) {
    why = Failure(path_, "cannot be written", errno);
    close(fd);
    return false;
  }
  if (close(fd) != 0) {
    why = Failure(path_, "cannot be written", errno);
    return false;
  }
  return true;
}

bool ReplacingFile::Commit(std::string& why) {
  if (temporary_.empty()) {
    why = path_ + ": nothing was written";
    return false;
  }
  if (rename(temporary_.c_str(), path_.c_str()) != 0) {
    why = Failure(path_, "cannot be put in place", errno);
    return false;
  }
  // The temporary name no longer exists; clearing it also makes a second Commit fail until
  // something is written again.
  temporary_.clear();
  const int dir = open(Folder(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

}  // namespace telvane::platform
