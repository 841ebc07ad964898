// The file operations the profile store needs, at the level of what it does
// with a file rather than as copies of one system's calls, so that each
// operating system has one implementation of them and a test can stand
// between the store and the system (count the calls, fail one, or stop every
// call from some point on as a killed program would).
//
// The store makes no system call of its own: its block file uses a
// FileSystem for every file operation, and SQLite's own file calls go through
// a layer of the store (store/file_system_vfs.h) that asks the same FileSystem
// before each call that opens, reads, changes or syncs a file. The default,
// DefaultFileSystem(), is the system's (platform/posix/posix_file_system.cpp); a
// test may put another in its place for a while (UseFileSystem).
//
// Handles are the implementation's own (a descriptor here, a HANDLE on
// Windows); a wrapper that passes them on unchanged says so with
// HandleOwner(), so that files opened through it and through what it wraps
// are known to be the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

namespace telvane::platform {

// What stopped a call, in the terms the store tells a person about.
enum class FileFault {
  kNone,
  kMissing,       // no such file or folder
  kExists,        // a file is there already (a creation, a naming that must not replace)
  kNoRoom,        // the disk is full
  kQuota,         // the disk quota is used up
  kTooLarge,      // the file may not grow larger (the process's file-size limit)
  kReadOnly,      // the file system is read-only
  kDenied,        // not permitted (permissions)
  kInUse,         // another holder has the exclusive lock
  kNotSupported,  // the file system cannot do it (files without a name)
  kOther,         // any other failure of the system or the disk
};

// What a call of the platform's files stopped at; nothing (false) when it
// did its part. The one way the platform's files report a failure (the file
// system, the replacing file, the private file): the caller words the
// message around `text`.
struct FileError {
  FileFault fault = FileFault::kNone;
  int code = 0;      // the system's own number for it (errno here), 0 when none
  std::string text;  // the system's words for it; for a refusal of the
                     // platform's own (code 0), its words and what to do

  explicit operator bool() const { return fault != FileFault::kNone; }
};

// An open file or folder of a FileSystem.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

// Which file a name or a handle reaches: the same two values for every name
// and handle of one file.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
  friend bool operator<(const FileIdentity& a, const FileIdentity& b) {
    return std::tie(a.device, a.file) < std::tie(b.device, b.file);
  }
};

enum class PathKind { kMissing, kFile, kFolder, kLink, kPipe, kOther };

// What a name or an open file is.
struct PathFacts {
  PathKind kind = PathKind::kMissing;
  std::uint64_t size = 0;   // bytes, for a file
  std::uint64_t links = 0;  // how many names the file has
  bool ours = false;        // it belongs to the user this program runs as
  FileIdentity identity;
};

// How Open opens a file.
enum class OpenMode {
  kRead,       // an existing file (or folder), for reading
  kReadWrite,  // an existing file, for reading and writing
  kCreateNew,  // a new file, read and write, private to its owner whatever
               // the umask; kExists when a file is there already
};

// SQLite's file calls, as the store's file layer asks about them before it
// makes them (BeforeDatabaseCall).
enum class DatabaseCall {
  kOpenToRead,
  kOpenToWrite,  // opened for writing, or created
  kRead,
  kWrite,
  kTruncate,
  kSync,
  kSyncFolder,  // the folder of a file made or removed
  kRemove,
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // ---- files and folders
  // No file of the store is ever a standard stream (0, 1, 2 on POSIX), and
  // none is inherited by a program this one starts.
  virtual FileError Open(const std::string& path, OpenMode mode, FileHandle& file) = 0;
  virtual FileError OpenFolder(const std::string& path, FileHandle& folder) = 0;
  // Also drops the handle's lock.
  virtual void Close(FileHandle file) = 0;
  // Reads up to `length` bytes at `offset`; `got` is less at the end of the file.
  virtual FileError ReadAt(FileHandle file, std::uint64_t offset, void* data, std::size_t length,
                           std::size_t& got) = 0;
  // Writes all `length` bytes at `offset`, or fails.
  virtual FileError WriteAt(FileHandle file, std::uint64_t offset, const void* data,
                            std::size_t length) = 0;
  // Size, identity, link count and owner of an open file.
  virtual FileError Facts(FileHandle file, PathFacts& facts) = 0;
  // Makes the open file private to its owner (as kCreateNew makes a file);
  // a no-op where new files take the folder's access rights.
  virtual FileError MakePrivate(FileHandle file) {
    (void)file;
    return {};
  }
  // Makes what was written to the file durable.
  virtual FileError Sync(FileHandle file) = 0;
  // Makes the folder's entries (a name given, a name removed) durable; a
  // no-op where the system keeps them durable on its own.
  virtual FileError SyncFolder(FileHandle folder) = 0;

  // ---- exclusive use
  // Locks the open file, or the open folder (for a file that does not exist
  // yet), for this handle alone, without waiting: kInUse when another handle,
  // here or in another program, holds it. Advisory; it ends with the handle
  // or the program.
  virtual FileError Lock(FileHandle fileOrFolder) = 0;
  virtual void Unlock(FileHandle fileOrFolder) = 0;

  // ---- names
  // What is at `path`; a symbolic link itself unless `followLink`. A missing
  // name is the error kMissing, with facts.kind kMissing.
  virtual FileError Examine(const std::string& path, bool followLink, PathFacts& facts) = 0;
  // Where the symbolic link at `path` points, as the link holds it (relative
  // to the link's folder unless it is a full path). kNotSupported where the
  // system's links cannot be read so.
  virtual FileError LinkTarget(const std::string& path, std::string& target) {
    (void)path;
    target.clear();
    return ErrorOf(FileFault::kNotSupported);
  }
  // As Examine without following a link, for a name in an open folder.
  virtual FileError ExamineIn(FileHandle folder, const std::string& name, PathFacts& facts) = 0;
  // A new private file in the open folder that nobody can open by `name`
  // (nor by any name, where the system has files without one): read and
  // write, for GiveName to put in place. Where it needs a name of its own,
  // `temporaryName` is that name in the folder (based on `name`); empty when
  // the file has none.
  virtual FileError NewUnnamed(FileHandle folder, const std::string& name, FileHandle& file,
                               std::string& temporaryName) = 0;
  // Gives the file from NewUnnamed the name `name` in the folder, never over
  // a file of that name (kExists: the file there stays as it was).
  // `temporaryKept` says whether the temporary name is still there as well,
  // for the caller to remove.
  virtual FileError GiveName(FileHandle folder, FileHandle file, const std::string& temporaryName,
                             const std::string& name, bool& temporaryKept) = 0;
  // Removes the name from the open folder.
  virtual FileError RemoveIn(FileHandle folder, const std::string& name) = 0;
  // Gives what is at `name` in the open folder (a file, or a link itself)
  // the name `asideName` as well, never over a file of that name (kExists),
  // so that it can be put back once `name` is replaced: a second link where
  // a file may have several (`name` stays until ReplaceIn replaces it),
  // otherwise a move (`name` is free). kInUse where it cannot be replaced
  // now (on Windows: another program holds it open, or it is read-only).
  // The store does not use it; a file system of the store's alone may leave
  // it kNotSupported.
  virtual FileError KeepAside(FileHandle folder, const std::string& name,
                              const std::string& asideName) {
    (void)folder;
    (void)name;
    (void)asideName;
    return ErrorOf(FileFault::kNotSupported);
  }
  // Renames `from` to `to` in the open folder in one step, replacing what
  // is at `to` (a file, or a link itself). Not used by the store either.
  virtual FileError ReplaceIn(FileHandle folder, const std::string& from, const std::string& to) {
    (void)folder;
    (void)from;
    (void)to;
    return ErrorOf(FileFault::kNotSupported);
  }

  // ---- folders of the program's own (a dry run's copy of a store)
  // The system's folder for temporary files, without a closing separator:
  // on POSIX the first of TMPDIR, TMP, TEMP and TEMPDIR that is set, else
  // /tmp; on Windows the user's. kNotSupported where there is none.
  virtual FileError TemporaryFolder(std::string& path) {
    path.clear();
    return ErrorOf(FileFault::kNotSupported);
  }
  // A new folder at `path` that only its owner may enter (on Windows it
  // takes the access rights its parent hands on); kExists when something
  // is there already.
  virtual FileError MakePrivateFolder(const std::string& path) {
    (void)path;
    return ErrorOf(FileFault::kNotSupported);
  }
  // Removes the folder at `path`, which must be empty.
  virtual FileError RemoveFolder(const std::string& path) {
    (void)path;
    return ErrorOf(FileFault::kNotSupported);
  }

  // ---- what a message about a refused write tells
  // The room free for this user on the disk of the folder.
  virtual FileError FreeSpace(const std::string& folder, std::uint64_t& bytes) = 0;
  // The largest file this process may write; nullopt when unlimited.
  virtual std::optional<std::uint64_t> FileSizeLimit() = 0;

  virtual void Sleep(int milliseconds) = 0;

  // ---- SQLite's file calls
  // Asked by the store's file layer before SQLite's own call on `path`; an
  // error refuses the call with it. The system's file system refuses nothing.
  virtual FileError BeforeDatabaseCall(DatabaseCall call, const std::string& path) {
    (void)call;
    (void)path;
    return {};
  }
  // The name of the SQLite file layer (VFS) that SQLite's files of this file
  // system are read and written through, beneath the store's; null for the
  // system's default one.
  virtual const char* DatabaseVfs() const { return nullptr; }

  // ---- errors
  // A number of the system (errno here; SQLite reports these) as an error.
  virtual FileError SystemError(int code) const = 0;
  // The system's error for a fault (for a double that injects one).
  virtual FileError ErrorOf(FileFault fault) const = 0;

  // Whose handles these are: a wrapper that hands on its inner file system's
  // handles answers with that one.
  virtual const FileSystem& HandleOwner() const { return *this; }
};

// The operating system's file system.
FileSystem& SystemFileSystem();

// The number of this process, which the temporary and second names of its
// files carry ("<name>.<process>-<n>", "<name>.new-<process>-<n>"), so that
// no two programs pick the same name.
unsigned long ProcessNumber();

// What a store opened now uses unless it is given one: the system's, or the
// one a UseFileSystem in scope put in its place.
FileSystem& DefaultFileSystem();

// Puts `fileSystem` in the place of the default for its own lifetime (in
// tests: a double between the store and the system). Not for use while
// another thread opens stores.
class UseFileSystem {
 public:
  explicit UseFileSystem(FileSystem& fileSystem);
  ~UseFileSystem();
  UseFileSystem(const UseFileSystem&) = delete;
  UseFileSystem& operator=(const UseFileSystem&) = delete;

 private:
  FileSystem* previous_;
};

}  // namespace telvane::platform
