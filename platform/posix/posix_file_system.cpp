// FileSystem over the POSIX calls; see posix_file_system.h.
#include "platform/posix/posix_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace telvane::platform {
namespace {

// The permissions of every file made new: owner only. Set with fchmod after
// creation, so that no umask widens or narrows them.
constexpr mode_t kNewFileMode = 0600;

FileError Errno(int code) {
  if (code == 0) return {};
  FileFault fault = FileFault::kOther;
  switch (code) {
    case ENOENT: fault = FileFault::kMissing; break;
    case EEXIST: fault = FileFault::kExists; break;
    case ENOSPC: fault = FileFault::kNoRoom; break;
    case EDQUOT: fault = FileFault::kQuota; break;
    case EFBIG: fault = FileFault::kTooLarge; break;
    case EROFS: fault = FileFault::kReadOnly; break;
    case EACCES:
    case EPERM: fault = FileFault::kDenied; break;
    case EWOULDBLOCK: fault = FileFault::kInUse; break;
    case EOPNOTSUPP: fault = FileFault::kNotSupported; break;
    default: break;
  }
  return {fault, code, std::strerror(code)};
}

FileError LastError() { return Errno(errno); }

int Fd(FileHandle handle) { return static_cast<int>(handle); }

void Describe(const struct stat& st, PathFacts& facts) {
  facts.kind = S_ISLNK(st.st_mode)    ? PathKind::kLink
               : S_ISDIR(st.st_mode)  ? PathKind::kFolder
               : S_ISFIFO(st.st_mode) ? PathKind::kPipe
               : S_ISREG(st.st_mode)  ? PathKind::kFile
                                      : PathKind::kOther;
  facts.size = static_cast<std::uint64_t>(st.st_size);
  facts.links = static_cast<std::uint64_t>(st.st_nlink);
  facts.ours = st.st_uid == geteuid();
  facts.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// Opens as openat does, with close-on-exec, never as descriptor 0, 1 or 2.
// Those are the standard streams: in a program started with one of them
// closed, a file opened there would take the program's own output (a message
// on stderr) into it. As SQLite's own file layer does, each free standard
// slot is first taken by /dev/null, which stays there; the probe that finds
// the slots taken is closed again, which drops no lock, as it is no
// descriptor of a store file. Only where /dev/null cannot be opened is a file
// that came out low moved up and its low descriptor closed, a moment after
// it was opened (the store relies on that being the one safe moment: see
// its FileHandles).
int OpenAboveStandardStreams(int dirFd, const char* path, int flags, mode_t mode) {
  for (;;) {
    const int probe = open("/dev/null", O_RDWR);  // inherited, as a standard stream is
    if (probe < 0) break;
    if (probe > 2) {
      close(probe);
      break;
    }
  }
  int fd = openat(dirFd, path, flags | O_CLOEXEC, mode);
  if (fd >= 0 && fd <= 2) {
    const int high = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int error = errno;
    close(fd);
    errno = error;
    fd = high;
  }
  return fd;
}

}  // namespace

FileError PosixFileSystem::Open(const std::string& path, OpenMode mode, FileHandle& file) {
  const int flags = mode == OpenMode::kRead        ? O_RDONLY
                    : mode == OpenMode::kReadWrite ? O_RDWR
                                                   : O_RDWR | O_CREAT | O_EXCL;
  const int fd = OpenAboveStandardStreams(AT_FDCWD, path.c_str(), flags,
                                          mode == OpenMode::kCreateNew ? kNewFileMode : 0);
  file = fd;
  if (fd < 0) return LastError();
  if (mode == OpenMode::kCreateNew) fchmod(fd, kNewFileMode);
  return {};
}

FileError PosixFileSystem::OpenFolder(const std::string& path, FileHandle& folder) {
  const int fd = OpenAboveStandardStreams(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY, 0);
  folder = fd;
  return fd < 0 ? LastError() : FileError{};
}

void PosixFileSystem::Close(FileHandle file) {
  if (file >= 0) close(Fd(file));
}

FileError PosixFileSystem::ReadAt(FileHandle file, std::uint64_t offset, void* data,
                                  std::size_t length, std::size_t& got) {
  got = 0;
  const ssize_t n = pread(Fd(file), data, length, static_cast<off_t>(offset));
  if (n < 0) return LastError();
  got = static_cast<std::size_t>(n);
  return {};
}

FileError PosixFileSystem::WriteAt(FileHandle file, std::uint64_t offset, const void* data,
                                   std::size_t length) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t done = 0; done < length;) {
    const ssize_t n =
        pwrite(Fd(file), bytes + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Errno(n < 0 ? errno : EIO);
    done += static_cast<std::size_t>(n);
  }
  return {};
}

FileError PosixFileSystem::Facts(FileHandle file, PathFacts& facts) {
  struct stat st {};
  if (fstat(Fd(file), &st) != 0) return LastError();
  Describe(st, facts);
  return {};
}

FileError PosixFileSystem::Sync(FileHandle file) {
  return fsync(Fd(file)) != 0 ? LastError() : FileError{};
}

FileError PosixFileSystem::SyncFolder(FileHandle folder) {
  return fsync(Fd(folder)) != 0 ? LastError() : FileError{};
}

// flock locks belong to the open file description, so two handles of this
// process exclude each other too, and the kernel drops them when the
// process dies.
FileError PosixFileSystem::Lock(FileHandle fileOrFolder) {
  return flock(Fd(fileOrFolder), LOCK_EX | LOCK_NB) != 0 ? LastError() : FileError{};
}

void PosixFileSystem::Unlock(FileHandle fileOrFolder) { flock(Fd(fileOrFolder), LOCK_UN); }

FileError PosixFileSystem::Examine(const std::string& path, bool followLink, PathFacts& facts) {
  facts = {};
  struct stat st {};
  if ((followLink ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) return LastError();
  Describe(st, facts);
  return {};
}

FileError PosixFileSystem::MakePrivate(FileHandle file) {
  return fchmod(Fd(file), kNewFileMode) == 0 ? FileError{} : LastError();
}

FileError PosixFileSystem::LinkTarget(const std::string& path, std::string& target) {
  target.clear();
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return LastError();
    if (static_cast<std::size_t>(n) < buffer.size()) {
      target.assign(buffer.data(), static_cast<std::size_t>(n));
      return {};
    }
    buffer.resize(buffer.size() * 2);  // perhaps cut: read again with more room
  }
}

FileError PosixFileSystem::ExamineIn(FileHandle folder, const std::string& name, PathFacts& facts) {
  facts = {};
  struct stat st {};
  if (fstatat(Fd(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return LastError();
  Describe(st, facts);
  return {};
}

// A file without a name (O_TMPFILE); where the file system has none, a new
// file "<name>.new-<pid>-<n>" beside the target, never an existing one.
FileError PosixFileSystem::NewUnnamed(FileHandle folder, const std::string& name, FileHandle& file,
                                      std::string& temporaryName) {
  temporaryName.clear();
  const int dirFd = Fd(folder);
  int fd = -1;
  if (unnamedFiles_) {
    fd = OpenAboveStandardStreams(dirFd, ".", O_TMPFILE | O_RDWR, kNewFileMode);
  } else {
    errno = EOPNOTSUPP;
  }
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    for (int n = 0; fd < 0 && n < 100; ++n) {
      temporaryName = name + ".new-" + std::to_string(ProcessNumber()) + "-" + std::to_string(n);
      fd = OpenAboveStandardStreams(dirFd, temporaryName.c_str(), O_CREAT | O_EXCL | O_RDWR,
                                    kNewFileMode);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) temporaryName.clear();
  }
  file = fd;
  if (fd < 0) return LastError();
  fchmod(fd, kNewFileMode);  // whatever the umask
  return {};
}

// linkat never replaces: a file that appeared at the name meanwhile stays.
FileError PosixFileSystem::GiveName(FileHandle folder, FileHandle file,
                                    const std::string& temporaryName, const std::string& name,
                                    bool& temporaryKept) {
  temporaryKept = !temporaryName.empty();
  int linked;
  if (temporaryName.empty()) {
    const std::string self = "/proc/self/fd/" + std::to_string(Fd(file));
    linked = linkat(AT_FDCWD, self.c_str(), Fd(folder), name.c_str(), AT_SYMLINK_FOLLOW);
  } else {
    linked = linkat(Fd(folder), temporaryName.c_str(), Fd(folder), name.c_str(), 0);
  }
  return linked != 0 ? LastError() : FileError{};
}

FileError PosixFileSystem::RemoveIn(FileHandle folder, const std::string& name) {
  return unlinkat(Fd(folder), name.c_str(), 0) != 0 ? LastError() : FileError{};
}

// A second link (of a symbolic link, the link itself): `name` stays in
// place, so that a reader finds a file there until ReplaceIn's rename.
FileError PosixFileSystem::KeepAside(FileHandle folder, const std::string& name,
                                     const std::string& asideName) {
  return linkat(Fd(folder), name.c_str(), Fd(folder), asideName.c_str(), 0) != 0 ? LastError()
                                                                                 : FileError{};
}

FileError PosixFileSystem::ReplaceIn(FileHandle folder, const std::string& from,
                                     const std::string& to) {
  return renameat(Fd(folder), from.c_str(), Fd(folder), to.c_str()) != 0 ? LastError()
                                                                         : FileError{};
}

FileError PosixFileSystem::TemporaryFolder(std::string& path) {
  path = "/tmp";
  for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      path = value;
      break;
    }
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return LastError();
  return S_ISDIR(st.st_mode) ? FileError{} : Errno(ENOTDIR);
}

FileError PosixFileSystem::MakePrivateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0) return LastError();
  // Owner only, whatever the umask took away.
  return chmod(path.c_str(), 0700) != 0 ? LastError() : FileError{};
}

FileError PosixFileSystem::RemoveFolder(const std::string& path) {
  return rmdir(path.c_str()) != 0 ? LastError() : FileError{};
}

FileError PosixFileSystem::FreeSpace(const std::string& folder, std::uint64_t& bytes) {
  bytes = 0;
  struct statvfs fs {};
  if (statvfs(folder.c_str(), &fs) != 0) return LastError();
  bytes = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
  return {};
}

std::optional<std::uint64_t> PosixFileSystem::FileSizeLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

void PosixFileSystem::Sleep(int milliseconds) {
  usleep(static_cast<useconds_t>(milliseconds) * 1000);
}

FileError PosixFileSystem::SystemError(int code) const { return Errno(code); }

FileError PosixFileSystem::ErrorOf(FileFault fault) const {
  switch (fault) {
    case FileFault::kNone: return {};
    case FileFault::kMissing: return Errno(ENOENT);
    case FileFault::kExists: return Errno(EEXIST);
    case FileFault::kNoRoom: return Errno(ENOSPC);
    case FileFault::kQuota: return Errno(EDQUOT);
    case FileFault::kTooLarge: return Errno(EFBIG);
    case FileFault::kReadOnly: return Errno(EROFS);
    case FileFault::kDenied: return Errno(EACCES);
    case FileFault::kInUse: return Errno(EWOULDBLOCK);
    case FileFault::kNotSupported: return Errno(EOPNOTSUPP);
    case FileFault::kOther: break;
  }
  return Errno(EIO);
}

FileSystem& SystemFileSystem() {
  static PosixFileSystem system;
  return system;
}

unsigned long ProcessNumber() { return static_cast<unsigned long>(getpid()); }

}  // namespace telvane::platform
