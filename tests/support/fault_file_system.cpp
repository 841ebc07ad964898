/*
 * Calls that a test can make fail go through Gate first, under a kind and a path; an error from
 * Gate is returned at once and the file system beneath does not see the call. A handle carries no
 * path, so Open, OpenFolder and NewUnnamed note one for it in paths_, where PathOf finds it until
 * Close erases it. Output parameters get a defined value before Gate runs, so an injected failure
 * leaves nothing stale in them. A test sets the fault with InjectAt, and the numbers count from
 * the object's construction.
 */
#include "tests/support/fault_file_system.h"

namespace telvane::test {

using platform::DatabaseCall;
using platform::FileError;
using platform::FileFault;
using platform::FileHandle;
using platform::PathFacts;

namespace {

// A kind left out here goes uncounted under Counted::kChanges, and then neither kError nor kStop
// can strike at it.
bool Changes(FaultFileSystem::Call call) {
  using Call = FaultFileSystem::Call;
  switch (call) {
    case Call::kOpenToWrite:
    case Call::kWrite:
    case Call::kTruncate:
    case Call::kSync:
    case Call::kSyncFolder:
    case Call::kName:
    case Call::kRemove: return true;
    default: return false;
  }
}

// What a full disk refuses: whatever would take room or make it durable.
bool TakesRoom(FaultFileSystem::Call call) {
  using Call = FaultFileSystem::Call;
  // Opens, namings and removals still pass on a full disk. The four kinds here are also in
  // Changes, so they are counted in both counting modes.
  return call == Call::kWrite || call == Call::kTruncate || call == Call::kSync ||
         call == Call::kSyncFolder;
}

const char* Name(FaultFileSystem::Call call) {
  // Indexed by the enumerator's value, so the order must be that of Call: kSyncFolder is 6 and
  // gives "sync folder".
  static const char* const names[] = {"open to read", "open to write", "read",        "write",
                                      "truncate",     "sync",          "sync folder", "name",
                                      "remove",       "lock",          "look",        "sleep"};
  return names[static_cast<int>(call)];
}

std::string In(const std::string& folder, const std::string& name) { return folder + "/" + name; }

}  // namespace

FaultFileSystem::FaultFileSystem(platform::FileSystem& beneath, Counted counted)
    : beneath_(beneath), counted_(counted) {}

// Calls already counted stay counted: after 5 calls, kError at 3 does not strike any more, while
// kFull at 3 holds from the next write on. A stop that has struck is not lifted by a new fault.
void FaultFileSystem::InjectAt(long n, Fault fault) {
  at_ = n;
  fault_ = fault;
}

std::string FaultFileSystem::Describe(long n) const {
  if (n < 1 || n > Calls()) return "no call " + std::to_string(n);
  // Calls are numbered from 1 and seen_ from 0, so call 1 is element 0.
  const auto& [call, path] = seen_[static_cast<std::size_t>(n - 1)];
  return std::string(Name(call)) + " " + path;
}

// Records a counted call before comparing, so that the Nth call itself finds n == at_. An empty
// FileError tests as false and lets the caller go on.
FileError FaultFileSystem::Gate(Call call, const std::string& path) {
  FileError failed = beneath_.ErrorOf(FileFault::kOther);
  // Once stopped, calls fail without being recorded, so Calls() stays at the number of the call
  // that stopped the run.
  if (stopped_) return failed;
  const bool counts = counted_ == Counted::kEvery || Changes(call);
  if (counts) seen_.emplace_back(call, path);
  const long n = Calls();
  switch (fault_) {
    case Fault::kStop:
      if (counts && n == at_) {
        stopped_ = true;
        return failed;
      }
      return {};
    case Fault::kFull:
      // The Nth call need not be one that takes room: with at_ 3 and an open for writing as the
      // third call, the open passes and the write after it fails.
      return n >= at_ && TakesRoom(call) ? beneath_.ErrorOf(FileFault::kNoRoom) : FileError{};
    // The number alone is not enough: under kChanges a read between changes 4 and 5 still sees n
    // == 4 and would fail along with change 4.
    case Fault::kError: return counts && n == at_ ? failed : FileError{};
    case Fault::kNone: break;
  }
  return {};
}

std::string FaultFileSystem::PathOf(FileHandle handle) const {
  const auto it = paths_.find(handle);
  // A handle that was not opened through this object, or is closed already, shows as "?" in the
  // trace.
  return it == paths_.end() ? "?" : it->second;
}

void FaultFileSystem::Opened(FileHandle handle, const std::string& path) { paths_[handle] = path; }

FileError FaultFileSystem::Open(const std::string& path, platform::OpenMode mode,
                                FileHandle& file) {
  file = platform::kNoFile;
  if (FileError e =
          Gate(mode == platform::OpenMode::kRead ? Call::kOpenToRead : Call::kOpenToWrite, path)) {
    return e;
  }
  FileError e = beneath_.Open(path, mode, file);
  // Only a successful open is noted, or OpenHandles() would report a handle that nobody can close.
  if (!e) Opened(file, path);
  return e;
}

FileError FaultFileSystem::OpenFolder(const std::string& path, FileHandle& folder) {
  folder = platform::kNoFile;
  if (FileError e = Gate(Call::kOpenToRead, path)) return e;
  FileError e = beneath_.OpenFolder(path, folder);
  if (!e) Opened(folder, path);
  return e;
}

// Not gated, so handles can still be closed after a stop and OpenHandles() can come down to 0.
void FaultFileSystem::Close(FileHandle file) {
  paths_.erase(file);
  beneath_.Close(file);
}

FileError FaultFileSystem::ReadAt(FileHandle file, std::uint64_t offset, void* data,
                                  std::size_t length, std::size_t& got) {
  got = 0;
  if (FileError e = Gate(Call::kRead, PathOf(file))) return e;
  return beneath_.ReadAt(file, offset, data, length, got);
}

FileError FaultFileSystem::WriteAt(FileHandle file, std::uint64_t offset, const void* data,
                                   std::size_t length) {
  if (FileError e = Gate(Call::kWrite, PathOf(file))) return e;
  return beneath_.WriteAt(file, offset, data, length);
}

FileError FaultFileSystem::Facts(FileHandle file, PathFacts& facts) {
  facts = {};
  if (FileError e = Gate(Call::kLook, PathOf(file))) return e;
  return beneath_.Facts(file, facts);
}

FileError FaultFileSystem::Sync(FileHandle file) {
  if (FileError e = Gate(Call::kSync, PathOf(file))) return e;
  return beneath_.Sync(file);
}

FileError FaultFileSystem::SyncFolder(FileHandle folder) {
  if (FileError e = Gate(Call::kSyncFolder, PathOf(folder))) return e;
  return beneath_.SyncFolder(folder);
}

FileError FaultFileSystem::Lock(FileHandle fileOrFolder) {
  if (FileError e = Gate(Call::kLock, PathOf(fileOrFolder))) return e;
  return beneath_.Lock(fileOrFolder);
}

void FaultFileSystem::Unlock(FileHandle fileOrFolder) { beneath_.Unlock(fileOrFolder); }

FileError FaultFileSystem::Examine(const std::string& path, bool followLink, PathFacts& facts) {
  facts = {};
  if (FileError e = Gate(Call::kLook, path)) return e;
  return beneath_.Examine(path, followLink, facts);
}

FileError FaultFileSystem::ExamineIn(FileHandle folder, const std::string& name, PathFacts& facts) {
  facts = {};
  if (FileError e = Gate(Call::kLook, In(PathOf(folder), name))) return e;
  return beneath_.ExamineIn(folder, name, facts);
}

FileError FaultFileSystem::NewUnnamed(FileHandle folder, const std::string& name, FileHandle& file,
                                      std::string& temporaryName) {
  file = platform::kNoFile;
  temporaryName.clear();
  // The suffix stays with the handle even after GiveName, so later writes and syncs through it
  // show in the trace as made on the file created without a name.
  const std::string path = In(PathOf(folder), name) + " (new, unnamed)";
  if (FileError e = Gate(Call::kOpenToWrite, path)) return e;
  FileError e = beneath_.NewUnnamed(folder, name, file, temporaryName);
  if (!e) Opened(file, path);
  return e;
}

FileError FaultFileSystem::GiveName(FileHandle folder, FileHandle file,
                                    const std::string& temporaryName, const std::string& name,
                                    bool& temporaryKept) {
  // Set for the case where Gate fails: the naming was not tried, so a temporary name, if the file
  // has one, is still in the folder for the caller to deal with.
  temporaryKept = !temporaryName.empty();
  if (FileError e = Gate(Call::kName, In(PathOf(folder), name))) return e;
  return beneath_.GiveName(folder, file, temporaryName, name, temporaryKept);
}

FileError FaultFileSystem::RemoveIn(FileHandle folder, const std::string& name) {
  if (FileError e = Gate(Call::kRemove, In(PathOf(folder), name))) return e;
  return beneath_.RemoveIn(folder, name);
}

FileError FaultFileSystem::KeepAside(FileHandle folder, const std::string& name,
                                     const std::string& asideName) {
  if (FileError e = Gate(Call::kName, In(PathOf(folder), asideName))) return e;
  return beneath_.KeepAside(folder, name, asideName);
}

FileError FaultFileSystem::ReplaceIn(FileHandle folder, const std::string& from,
                                     const std::string& to) {
  if (FileError e = Gate(Call::kName, In(PathOf(folder), to))) return e;
  return beneath_.ReplaceIn(folder, from, to);
}

FileError FaultFileSystem::TemporaryFolder(std::string& path) {
  path.clear();
  // There is no path to report yet, so the trace shows this look with an empty one.
  if (FileError e = Gate(Call::kLook, "")) return e;
  return beneath_.TemporaryFolder(path);
}

FileError FaultFileSystem::MakePrivateFolder(const std::string& path) {
  if (FileError e = Gate(Call::kName, path)) return e;
  return beneath_.MakePrivateFolder(path);
}

FileError FaultFileSystem::RemoveFolder(const std::string& path) {
  if (FileError e = Gate(Call::kRemove, path)) return e;
  return beneath_.RemoveFolder(path);
}

FileError FaultFileSystem::FreeSpace(const std::string& folder, std::uint64_t& bytes) {
  bytes = 0;
  if (FileError e = Gate(Call::kLook, folder)) return e;
  return beneath_.FreeSpace(folder, bytes);
}

// Not gated: the answer has no room for an error.
std::optional<std::uint64_t> FaultFileSystem::FileSizeLimit() { return beneath_.FileSizeLimit(); }

// Gate's error is dropped, as there is no way to return it.
void FaultFileSystem::Sleep(int /*milliseconds*/) { Gate(Call::kSleep, ""); }

FileError FaultFileSystem::BeforeDatabaseCall(DatabaseCall call, const std::string& path) {
  // Indexed by the value of DatabaseCall, so the entries must follow the order of its enumerators;
  // a new enumerator needs an entry here.
  static const Call calls[] = {Call::kOpenToRead, Call::kOpenToWrite, Call::kRead,
                               Call::kWrite,      Call::kTruncate,    Call::kSync,
                               Call::kSyncFolder, Call::kRemove};
  if (FileError e = Gate(calls[static_cast<int>(call)], path)) return e;
  return beneath_.BeforeDatabaseCall(call, path);
}

}  // namespace telvane::test
