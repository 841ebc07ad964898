// A file system for fault tests, between the store (and the report's
// replacing file) and the system's: it
// hands every call on to the file system beneath, counts the calls (those
// that change a file, as a full disk or a kill meets them, or every call),
// and at the Nth counted call injects a fault. The store's block file calls
// it directly and SQLite's calls reach it through the store's file layer, so
// one numbered sequence holds both. After the run a fresh container on the
// system's file system judges what the faulted one left.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace telvane::test {

class FaultFileSystem : public platform::FileSystem {
 public:
  // The kinds of call, the store's own and SQLite's alike.
  enum class Call {
    kOpenToRead,
    kOpenToWrite,  // also a new file, and SQLite's log index when first mapped
    kRead,
    kWrite,
    kTruncate,
    kSync,
    kSyncFolder,
    kName,  // a new file given its name
    kRemove,
    kLock,
    kLook,  // facts of a name or a handle, the room on the disk
    kSleep,
  };
  enum class Fault {
    kNone,
    kFull,   // from the Nth call on, every write, truncation and sync fails with no room left
    kError,  // the Nth call alone fails with an I/O error
    kStop,   // the Nth call and every call after it fail (closing aside), as if
             // the program had been killed there: nothing more reaches the file
  };
  enum class Counted {
    kChanges,  // calls that change a file or make it durable: opens for writing,
               // writes, truncations, syncs, namings, removals
    kEvery,
  };

  explicit FaultFileSystem(platform::FileSystem& beneath = platform::SystemFileSystem(),
                           Counted counted = Counted::kChanges);

  // The fault at counted call `n` (from 1).
  void InjectAt(long n, Fault fault);
  // How many calls were counted so far.
  long Calls() const { return static_cast<long>(seen_.size()); }
  // Counted call `n` as "kind path", for a test's trace.
  std::string Describe(long n) const;
  // Handles handed out and not closed again.
  std::size_t OpenHandles() const { return paths_.size(); }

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
  platform::FileError MakePrivate(platform::FileHandle file) override {
    return beneath_.MakePrivate(file);
  }
  platform::FileError LinkTarget(const std::string& path, std::string& target) override {
    return beneath_.LinkTarget(path, target);
  }
  platform::FileError ExamineIn(platform::FileHandle folder, const std::string& name,
                                platform::PathFacts& facts) override;
  platform::FileError NewUnnamed(platform::FileHandle folder, const std::string& name,
                                 platform::FileHandle& file, std::string& temporaryName) override;
  platform::FileError GiveName(platform::FileHandle folder, platform::FileHandle file,
                               const std::string& temporaryName, const std::string& name,
                               bool& temporaryKept) override;
  platform::FileError RemoveIn(platform::FileHandle folder, const std::string& name) override;
  // Both counted as namings (kName) of their new name.
  platform::FileError KeepAside(platform::FileHandle folder, const std::string& name,
                                const std::string& asideName) override;
  platform::FileError ReplaceIn(platform::FileHandle folder, const std::string& from,
                                const std::string& to) override;
  platform::FileError TemporaryFolder(std::string& path) override;
  // Counted as the naming of a new folder.
  platform::FileError MakePrivateFolder(const std::string& path) override;
  platform::FileError RemoveFolder(const std::string& path) override;
  platform::FileError FreeSpace(const std::string& folder, std::uint64_t& bytes) override;
  std::optional<std::uint64_t> FileSizeLimit() override;
  // Counted as a call, but never waits: nothing else in a test makes waiting worth it.
  void Sleep(int milliseconds) override;
  platform::FileError BeforeDatabaseCall(platform::DatabaseCall call,
                                         const std::string& path) override;
  const char* DatabaseVfs() const override { return beneath_.DatabaseVfs(); }
  platform::FileError SystemError(int code) const override { return beneath_.SystemError(code); }
  platform::FileError ErrorOf(platform::FileFault fault) const override {
    return beneath_.ErrorOf(fault);
  }
  const FileSystem& HandleOwner() const override { return beneath_.HandleOwner(); }

 private:
  // Counts the call and says what it fails with (nothing, mostly).
  platform::FileError Gate(Call call, const std::string& path);
  std::string PathOf(platform::FileHandle handle) const;
  void Opened(platform::FileHandle handle, const std::string& path);

  platform::FileSystem& beneath_;
  Counted counted_;
  Fault fault_ = Fault::kNone;
  long at_ = 0;
  bool stopped_ = false;
  std::vector<std::pair<Call, std::string>> seen_;
  std::map<platform::FileHandle, std::string> paths_;  // the open handles and what they are
};

}  // namespace telvane::test
