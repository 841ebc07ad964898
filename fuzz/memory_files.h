// A file system held in memory, for the store's fuzz target: the store's
// own calls (FileSystem) and SQLite's (an SQLite file layer over the same
// files, named by DatabaseVfs) reach the same files, and nothing touches the
// disk. Files, folders, names (with link counts), files without a name,
// exclusive locks, and SQLite's locks and log index behave as the store
// relies on them to; there are no symbolic links, owners or limits, and a
// sync does nothing. One thread at a time.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace telvane::fuzz {

class MemoryFileSystem : public platform::FileSystem {
 public:
  MemoryFileSystem();
  ~MemoryFileSystem() override;

  // Makes the folder (its parent must exist).
  void MakeFolder(const std::string& path);
  // The file's bytes; empty when there is none.
  std::string Bytes(const std::string& path) const;

  platform::FileError Open(const std::string& path, platform::OpenMode mode,
                           platform::FileHandle& file) override;
  platform::FileError OpenFolder(const std::string& path, platform::FileHandle& folder) override;
  void Close(platform::FileHandle file) override;
  platform::FileError ReadAt(platform::FileHandle file, std::uint64_t offset, void* data,
                             std::size_t length, std::size_t& got) override;
  platform::FileError WriteAt(platform::FileHandle file, std::uint64_t offset, const void* data,
                              std::size_t length) override;
  platform::FileError Facts(platform::FileHandle file, platform::PathFacts& facts) override;
  platform::FileError Sync(platform::FileHandle file) override;
  platform::FileError SyncFolder(platform::FileHandle folder) override;
  platform::FileError Lock(platform::FileHandle fileOrFolder) override;
  void Unlock(platform::FileHandle fileOrFolder) override;
  platform::FileError Examine(const std::string& path, bool followLink,
                              platform::PathFacts& facts) override;
  platform::FileError ExamineIn(platform::FileHandle folder, const std::string& name,
                                platform::PathFacts& facts) override;
  platform::FileError NewUnnamed(platform::FileHandle folder, const std::string& name,
                                 platform::FileHandle& file, std::string& temporaryName) override;
  platform::FileError GiveName(platform::FileHandle folder, platform::FileHandle file,
                               const std::string& temporaryName, const std::string& name,
                               bool& temporaryKept) override;
  platform::FileError RemoveIn(platform::FileHandle folder, const std::string& name) override;
  platform::FileError FreeSpace(const std::string& folder, std::uint64_t& bytes) override;
  std::optional<std::uint64_t> FileSizeLimit() override { return std::nullopt; }
  void Sleep(int /*milliseconds*/) override {}
  const char* DatabaseVfs() const override;
  platform::FileError SystemError(int code) const override;
  platform::FileError ErrorOf(platform::FileFault fault) const override;

  struct Node;
  struct Files;

 private:
  std::unique_ptr<Files> files_;
};

}  // namespace telvane::fuzz
