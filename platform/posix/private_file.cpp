// The POSIX side of the private file: opened without following a link,
// judged by the descriptor's own status.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/private_file.h"

namespace telvane::platform {
namespace {

constexpr std::size_t kMostBytes = 64 * 1024;

// Closes the descriptor on every return path; the -1 of a failed open is left alone.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// A refusal of the file's own: the cause and what to do.
FileError Refused(FileFault fault, const std::string& text) { return {fault, 0, text}; }

}  // namespace

FileError ReadPrivateFile(const std::string& path, std::string& text) {
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the regular-file check
  // then refuses it.
  Descriptor file{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) {
    FileError error = SystemFileSystem().SystemError(errno);
    if (error.code == ELOOP) error.text = "a symbolic link, which is not followed";
    error.text += "; name the file itself, a regular file of yours";
    return error;
  }
  // The status comes from the open descriptor, not the path, so a rename in between cannot make
  // the checks describe another file than the one read.
  struct stat status {};
  if (::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    return Refused(FileFault::kOther, "not a regular file; name a regular file of yours");
  }
  if (status.st_uid != ::geteuid()) {
    return Refused(FileFault::kDenied,
                   "the file belongs to another user; keep the connection string in a "
                   "file of your own that only you can read (chmod 600)");
  }
  // Any group or other bit refuses the file: 0640 leaves 040, while 0600 leaves 0.
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    return Refused(FileFault::kDenied,
                   "other users than you can read or change it; make it readable by you "
                   "alone (chmod 600 " +
                       path + ")");
  }
  text.clear();
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SystemFileSystem().SystemError(errno);
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // Checked after each append, so 65536 bytes pass and 65537 do not, and the text outgrows the
    // limit by at most one buffer.
    if (text.size() > kMostBytes)
      return Refused(FileFault::kTooLarge, "longer than 64 KiB, which no connection string is");
  }
  return {};
}

}  // namespace telvane::platform
