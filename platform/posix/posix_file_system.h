// The file system of a POSIX system (Linux): FileSystem over open, pread,
// pwrite, fstat, lstat, fsync, flock, O_TMPFILE, linkat and renameat,
// statvfs and getrlimit. Handles are descriptors, never 0, 1 or 2 and closed on exec;
// a new file is 0600 whatever the umask.
#pragma once

#include "platform/file_system.h"

namespace telvane::platform {

class PosixFileSystem : public FileSystem {
 public:
  // Without `unnamedFiles`, NewUnnamed makes the file under a temporary name
  // as it does where the file system has no files without a name (a test of
  // that path on a file system that has them).
  explicit PosixFileSystem(bool unnamedFiles = true) : unnamedFiles_(unnamedFiles) {}

  FileError Open(const std::string& path, OpenMode mode, FileHandle& file) override;
  FileError OpenFolder(const std::string& path, FileHandle& folder) override;
  void Close(FileHandle file) override;
  FileError ReadAt(FileHandle file, std::uint64_t offset, void* data, std::size_t length,
                   std::size_t& got) override;
  FileError WriteAt(FileHandle file, std::uint64_t offset, const void* data,
                    std::size_t length) override;
  FileError Facts(FileHandle file, PathFacts& facts) override;
  FileError Sync(FileHandle file) override;
  FileError SyncFolder(FileHandle folder) override;
  FileError Lock(FileHandle fileOrFolder) override;
  void Unlock(FileHandle fileOrFolder) override;
  FileError Examine(const std::string& path, bool followLink, PathFacts& facts) override;
  FileError MakePrivate(FileHandle file) override;
  FileError LinkTarget(const std::string& path, std::string& target) override;
  FileError ExamineIn(FileHandle folder, const std::string& name, PathFacts& facts) override;
  FileError NewUnnamed(FileHandle folder, const std::string& name, FileHandle& file,
                       std::string& temporaryName) override;
  FileError GiveName(FileHandle folder, FileHandle file, const std::string& temporaryName,
                     const std::string& name, bool& temporaryKept) override;
  FileError RemoveIn(FileHandle folder, const std::string& name) override;
  FileError KeepAside(FileHandle folder, const std::string& name,
                      const std::string& asideName) override;
  FileError ReplaceIn(FileHandle folder, const std::string& from, const std::string& to) override;
  FileError TemporaryFolder(std::string& path) override;
  FileError MakePrivateFolder(const std::string& path) override;
  FileError RemoveFolder(const std::string& path) override;
  FileError FreeSpace(const std::string& folder, std::uint64_t& bytes) override;
  std::optional<std::uint64_t> FileSizeLimit() override;
  void Sleep(int milliseconds) override;
  FileError SystemError(int code) const override;
  FileError ErrorOf(FileFault fault) const override;

 private:
  bool unnamedFiles_;
};

}  // namespace telvane::platform
