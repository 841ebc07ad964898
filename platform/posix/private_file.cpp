// The POSIX side of the private file: opened without following a link,
// judged by the descriptor's own status.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/private_file.h"

namespace telvane::platform {
namespace {

constexpr std::size_t kMostBytes = 64 * 1024;

struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

bool ReadPrivateFile(const std::string& path, std::string& text, std::string& why) {
  Descriptor file{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) {
    const int error = errno;
    why = path + ": " + (error == ELOOP ? "a symbolic link, which is not followed" : std::strerror(error)) +
          "; name the file itself, a regular file of yours";
    return false;
  }
  struct stat status {};
  if (::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    why = path + ": not a regular file; name a regular file of yours";
    return false;
  }
  if (status.st_uid != ::geteuid()) {
    why = path + ": the file belongs to another user; keep the connection string in a file of your own "
                 "that only you can read (chmod 600)";
    return false;
  }
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    why = path + ": other users than you can read or change it; make it readable by you alone "
                 "(chmod 600 " + path + ")";
    return false;
  }
  text.clear();
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = path + ": " + std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > kMostBytes) {
      why = path + ": longer than 64 KiB, which no connection string is";
      return false;
    }
  }
  return true;
}

}  // namespace telvane::platform
