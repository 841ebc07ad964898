// The file system of Windows: FileSystem over CreateFileW (every file
// shared for reading, writing and deletion, as SQLite's own files are, and
// never inherited by a program this one starts), ReadFile and WriteFile at
// an offset, GetFileInformationByHandle for size, identity and link count,
// FlushFileBuffers, LockFileEx, MoveFileExW and GetDiskFreeSpaceExW. Paths
// are UTF-8 and go to the system's wide calls. A new file takes the access
// rights its folder hands on (the user's folder: the user's alone).
#include <windows.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/file_system.h"
#include "platform/windows/folder_lock_name.h"
#include "platform/windows/wide_text.h"

namespace telvane::platform {
namespace {

// The disk quota of the user used up (its name is missing from MinGW's headers).
constexpr DWORD kDiskQuotaExceeded = 1295;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// How often, and how far apart, a file that another program holds open is
// asked for before KeepAside gives up on it.
constexpr int kHeldTries = 20;
constexpr DWORD kHeldWaitMs = 100;

// The byte the exclusive lock of a file is taken on: far beyond the end of
// any store and of the bytes SQLite locks (from 1 GiB on), since a Windows
// lock keeps every other handle from reading and writing the bytes it holds.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

HANDLE Native(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }
FileHandle Ours(HANDLE handle) { return reinterpret_cast<FileHandle>(handle); }

FileFault FaultOf(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return FileFault::kMissing;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return FileFault::kExists;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return FileFault::kNoRoom;
    case kDiskQuotaExceeded: return FileFault::kQuota;
    case ERROR_FILE_TOO_LARGE: return FileFault::kTooLarge;
    case ERROR_WRITE_PROTECT: return FileFault::kReadOnly;
    case ERROR_ACCESS_DENIED: return FileFault::kDenied;
    case ERROR_LOCK_VIOLATION:
    case ERROR_SHARING_VIOLATION: return FileFault::kInUse;
    case ERROR_NOT_SUPPORTED: return FileFault::kNotSupported;
    default: return FileFault::kOther;
  }
}

FileError Win32Error(DWORD code) {
  if (code == ERROR_SUCCESS) return {};
  return {FaultOf(code), static_cast<int>(code), SystemErrorText(code)};
}

FileError LastError() { return Win32Error(GetLastError()); }

std::string InFolder(const std::string& folder, const std::string& name) {
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) return folder + name;
  return folder + "\\" + name;
}

void Describe(const BY_HANDLE_FILE_INFORMATION& info, PathFacts& facts) {
  const DWORD a = info.dwFileAttributes;
  facts.kind = (a & FILE_ATTRIBUTE_REPARSE_POINT) ? PathKind::kLink
               : (a & FILE_ATTRIBUTE_DIRECTORY)   ? PathKind::kFolder
                                                  : PathKind::kFile;
  facts.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  facts.links = info.nNumberOfLinks;
  // Files in the user's folder carry the rights the folder hands on; who
  // may open them is the system's to decide, not an owner to compare.
  facts.ours = true;
  // The file's index on its volume. The files compared are in one folder,
  // so the volume is the same; its serial number is left out, as Wine gives
  // a handle of a renamed file none.
  facts.identity = {0,
                    (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

FileError FactsOf(HANDLE file, PathFacts& facts) {
  if (GetFileType(file) == FILE_TYPE_PIPE) {
    facts = {};
    facts.kind = PathKind::kPipe;
    return {};
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return LastError();
  Describe(info, facts);
  return {};
}

// SQLite's file layer for paths of any length: the system's layer for long
// paths ("win32-longpath", which takes full paths of up to 32767
// characters), whose full path of a long name is given in the "\\?\" form
// (LongPathForm). SQLite names the journal, the log and its index after the
// full path, so each of its calls on a store's files gets that form.
sqlite3_vfs* LongPathVfs() {
  static sqlite3_vfs* const made = []() -> sqlite3_vfs* {
    static sqlite3_vfs* beneath = sqlite3_vfs_find("win32-longpath");
    if (beneath == nullptr) return nullptr;
    static sqlite3_vfs vfs = *beneath;
    vfs.zName = "telvane-win32-long-paths";
    vfs.pNext = nullptr;
    vfs.xFullPathname = [](sqlite3_vfs*, const char* name, int size, char* out) {
      const int rc = beneath->xFullPathname(beneath, name, size, out);
      if (rc != SQLITE_OK && rc != SQLITE_OK_SYMLINK) return rc;
      const std::string full = LongPathForm(out);
      if (full.size() + 1 > static_cast<std::size_t>(size)) return SQLITE_CANTOPEN_FULLPATH;
      std::memcpy(out, full.c_str(), full.size() + 1);
      return rc;
    };
    return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? &vfs : nullptr;
  }();
  return made;
}

class WindowsFileSystem : public FileSystem {
 public:
  FileError Open(const std::string& path, OpenMode mode, FileHandle& file) override {
    const DWORD access = mode == OpenMode::kRead ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    const DWORD disposition = mode == OpenMode::kCreateNew ? CREATE_NEW : OPEN_EXISTING;
    const HANDLE h = CreateFileW(WidePath(path).c_str(), access, kShareAll, nullptr, disposition,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    file = h == INVALID_HANDLE_VALUE ? kNoFile : Ours(h);
    return h == INVALID_HANDLE_VALUE ? LastError() : FileError{};
  }

  FileError OpenFolder(const std::string& path, FileHandle& folder) override {
    const HANDLE h =
        CreateFileW(WidePath(path).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, kShareAll,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    folder = h == INVALID_HANDLE_VALUE ? kNoFile : Ours(h);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info) ||
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      CloseHandle(h);
      folder = kNoFile;
      return Win32Error(ERROR_DIRECTORY);
    }
    std::lock_guard guard(mutex_);
    folders_[folder] = path;
    return {};
  }

  void Close(FileHandle file) override {
    if (file == kNoFile) return;
    Unlock(file);
    {
      std::lock_guard guard(mutex_);
      folders_.erase(file);
    }
    CloseHandle(Native(file));
  }

  FileError ReadAt(FileHandle file, std::uint64_t offset, void* data, std::size_t length,
                   std::size_t& got) override {
    got = 0;
    auto* bytes = static_cast<unsigned char*>(data);
    while (got < length) {
      OVERLAPPED at{};
      at.Offset = static_cast<DWORD>(offset + got);
      at.OffsetHigh = static_cast<DWORD>((offset + got) >> 32);
      DWORD n = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(length - got, 1u << 30));
      if (!ReadFile(Native(file), bytes + got, chunk, &n, &at)) {
        if (GetLastError() == ERROR_HANDLE_EOF) break;
        return LastError();
      }
      if (n == 0) break;
      got += n;
    }
    return {};
  }

  FileError WriteAt(FileHandle file, std::uint64_t offset, const void* data,
                    std::size_t length) override {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t done = 0; done < length;) {
      OVERLAPPED at{};
      at.Offset = static_cast<DWORD>(offset + done);
      at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
      DWORD n = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(length - done, 1u << 30));
      if (!WriteFile(Native(file), bytes + done, chunk, &n, &at)) return LastError();
      if (n == 0) return Win32Error(ERROR_DISK_FULL);
      done += n;
    }
    return {};
  }

  FileError Facts(FileHandle file, PathFacts& facts) override {
    return FactsOf(Native(file), facts);
  }

  FileError Sync(FileHandle file) override {
    return FlushFileBuffers(Native(file)) ? FileError{} : LastError();
  }

  // The system keeps a folder's entries durable on its own.
  FileError SyncFolder(FileHandle) override { return {}; }

  // A file: an exclusive lock on one byte far beyond its end (LockFileEx),
  // which every other handle, here or in another program, is refused. A
  // folder, which takes no such lock: a mutex named after the folder's
  // volume and index (FolderLockName), held by this handle alone. Both end
  // with the handle or the program.
  FileError Lock(FileHandle fileOrFolder) override {
    PathFacts facts;
    if (const FileError error = Facts(fileOrFolder, facts)) return error;
    if (facts.kind != PathKind::kFolder) {
      OVERLAPPED at{};
      at.OffsetHigh = kLockOffsetHigh;
      if (!LockFileEx(Native(fileOrFolder), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                      1, 0, &at)) {
        return LastError();
      }
      std::lock_guard guard(mutex_);
      fileLocks_.insert(fileOrFolder);
      return {};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(Native(fileOrFolder), &info)) return LastError();
    const std::wstring name = FolderLockName(info.dwVolumeSerialNumber, facts.identity.file);
    std::lock_guard guard(mutex_);
    for (const auto& [handle, held] : folderLocks_) {
      if (held.name == name) return Win32Error(ERROR_LOCK_VIOLATION);
    }
    const HANDLE m = CreateMutexW(nullptr, FALSE, name.c_str());
    if (m == nullptr) return LastError();
    const DWORD waited = WaitForSingleObject(m, 0);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
      CloseHandle(m);
      return Win32Error(ERROR_LOCK_VIOLATION);
    }
    folderLocks_[fileOrFolder] = {name, m};
    return {};
  }

  void Unlock(FileHandle fileOrFolder) override {
    std::lock_guard guard(mutex_);
    if (fileLocks_.erase(fileOrFolder) > 0) {
      OVERLAPPED at{};
      at.OffsetHigh = kLockOffsetHigh;
      UnlockFileEx(Native(fileOrFolder), 0, 1, 0, &at);
    }
    const auto held = folderLocks_.find(fileOrFolder);
    if (held != folderLocks_.end()) {
      ReleaseMutex(held->second.mutex);
      CloseHandle(held->second.mutex);
      folderLocks_.erase(held);
    }
  }

  FileError Examine(const std::string& path, bool followLink, PathFacts& facts) override {
    facts = {};
    const std::wstring wide = WidePath(path);
    if (!followLink) {
      // A symbolic link or junction (a reparse point) is told by its
      // attributes, which are the link's own.
      const DWORD attributes = GetFileAttributesW(wide.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
      if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        facts.kind = PathKind::kLink;
        facts.links = 1;
        facts.ours = true;
        return {};
      }
    }
    const HANDLE h = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    const FileError error = FactsOf(h, facts);
    CloseHandle(h);
    return error;
  }

  FileError ExamineIn(FileHandle folder, const std::string& name, PathFacts& facts) override {
    return Examine(InFolder(FolderPath(folder), name), false, facts);
  }

  // Windows has no files without a name: a new file "<name>.new-<pid>-<n>"
  // beside the target, never an existing one, shared for deletion so that
  // GiveName can move it while it is open. The handle itself has no right to
  // delete: SQLite opens the store without sharing that right, and would be
  // refused while this handle is open.
  FileError NewUnnamed(FileHandle folder, const std::string& name, FileHandle& file,
                       std::string& temporaryName) override {
    file = kNoFile;
    const std::string dir = FolderPath(folder);
    for (int n = 0; n < 100; ++n) {
      temporaryName = name + ".new-" + std::to_string(ProcessNumber()) + "-" + std::to_string(n);
      const HANDLE h =
          CreateFileW(WidePath(InFolder(dir, temporaryName)).c_str(), GENERIC_READ | GENERIC_WRITE,
                      kShareAll, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        file = Ours(h);
        return {};
      }
      if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    const FileError error = LastError();
    temporaryName.clear();
    return error;
  }

  // A move that never replaces (MoveFileExW without
  // MOVEFILE_REPLACE_EXISTING): a file that appeared at the name meanwhile
  // stays, and the temporary name is gone once the move is done.
  FileError GiveName(FileHandle folder, FileHandle, const std::string& temporaryName,
                     const std::string& name, bool& temporaryKept) override {
    temporaryKept = !temporaryName.empty();
    if (temporaryName.empty()) return Win32Error(ERROR_NOT_SUPPORTED);
    const std::string dir = FolderPath(folder);
    if (!MoveFileExW(WidePath(InFolder(dir, temporaryName)).c_str(),
                     WidePath(InFolder(dir, name)).c_str(), MOVEFILE_WRITE_THROUGH)) {
      return LastError();
    }
    temporaryKept = false;
    return {};
  }

  FileError RemoveIn(FileHandle folder, const std::string& name) override {
    return DeleteFileW(WidePath(InFolder(FolderPath(folder), name)).c_str()) ? FileError{}
                                                                             : LastError();
  }

  // A move that never replaces: `name` is free until ReplaceIn fills it. A
  // read-only file, or one that another program holds open without leave to
  // move it (an indexer or a virus scanner for a moment: asked again for
  // about two seconds), cannot be replaced: kInUse, and it stays where it is.
  FileError KeepAside(FileHandle folder, const std::string& name,
                      const std::string& asideName) override {
    const std::string dir = FolderPath(folder);
    const std::wstring from = WidePath(InFolder(dir, name));
    const std::wstring to = WidePath(InFolder(dir, asideName));
    const DWORD attributes = GetFileAttributesW(from.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      return ErrorOf(FileFault::kInUse);
    }
    for (int tries = 1;; ++tries) {
      if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return {};
      const DWORD error = GetLastError();
      if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED &&
          error != ERROR_LOCK_VIOLATION) {
        return Win32Error(error);
      }
      if (tries == kHeldTries) return ErrorOf(FileFault::kInUse);
      ::Sleep(kHeldWaitMs);
    }
  }

  FileError ReplaceIn(FileHandle folder, const std::string& from, const std::string& to) override {
    const std::string dir = FolderPath(folder);
    return MoveFileExW(WidePath(InFolder(dir, from)).c_str(), WidePath(InFolder(dir, to)).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? FileError{}
               : LastError();
  }

  FileError TemporaryFolder(std::string& path) override {
    path.clear();
    std::wstring wide(MAX_PATH + 1, L'\0');
    for (;;) {
      const DWORD n = GetTempPathW(static_cast<DWORD>(wide.size()), wide.data());
      if (n == 0) return LastError();
      if (n < wide.size()) {
        wide.resize(n);
        break;
      }
      wide.resize(n + 1);
    }
    path = Narrow(wide);
    // "C:\" keeps its separator; any other folder loses it.
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    return {};
  }

  FileError MakePrivateFolder(const std::string& path) override {
    return CreateDirectoryW(WidePath(path).c_str(), nullptr) ? FileError{} : LastError();
  }

  FileError RemoveFolder(const std::string& path) override {
    return RemoveDirectoryW(WidePath(path).c_str()) ? FileError{} : LastError();
  }

  FileError FreeSpace(const std::string& folder, std::uint64_t& bytes) override {
    bytes = 0;
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(WidePath(folder).c_str(), &available, nullptr, nullptr))
      return LastError();
    bytes = available.QuadPart;
    return {};
  }

  const char* DatabaseVfs() const override {
    const sqlite3_vfs* vfs = LongPathVfs();
    return vfs != nullptr ? vfs->zName : nullptr;
  }

  // Windows sets a process no limit on the size of the files it writes.
  std::optional<std::uint64_t> FileSizeLimit() override { return std::nullopt; }

  void Sleep(int milliseconds) override { ::Sleep(static_cast<DWORD>(milliseconds)); }

  FileError SystemError(int code) const override { return Win32Error(static_cast<DWORD>(code)); }

  FileError ErrorOf(FileFault fault) const override {
    switch (fault) {
      case FileFault::kNone: return {};
      case FileFault::kMissing: return Win32Error(ERROR_FILE_NOT_FOUND);
      case FileFault::kExists: return Win32Error(ERROR_FILE_EXISTS);
      case FileFault::kNoRoom: return Win32Error(ERROR_DISK_FULL);
      case FileFault::kQuota: return Win32Error(kDiskQuotaExceeded);
      case FileFault::kTooLarge: return Win32Error(ERROR_FILE_TOO_LARGE);
      case FileFault::kReadOnly: return Win32Error(ERROR_WRITE_PROTECT);
      case FileFault::kDenied: return Win32Error(ERROR_ACCESS_DENIED);
      case FileFault::kInUse: return Win32Error(ERROR_LOCK_VIOLATION);
      case FileFault::kNotSupported: return Win32Error(ERROR_NOT_SUPPORTED);
      case FileFault::kOther: break;
    }
    return Win32Error(ERROR_IO_DEVICE);
  }

 private:
  struct HeldFolder {
    std::wstring name;
    HANDLE mutex;
  };

  std::string FolderPath(FileHandle folder) {
    std::lock_guard guard(mutex_);
    const auto it = folders_.find(folder);
    return it != folders_.end() ? it->second : std::string();
  }

  std::mutex mutex_;
  std::map<FileHandle, std::string> folders_;  // each open folder's path
  std::set<FileHandle> fileLocks_;
  std::map<FileHandle, HeldFolder> folderLocks_;
};

}  // namespace

FileSystem& SystemFileSystem() {
  static WindowsFileSystem system;
  return system;
}

unsigned long ProcessNumber() { return GetCurrentProcessId(); }

}  // namespace telvane::platform
