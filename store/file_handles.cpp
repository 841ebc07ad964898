// The process-wide registry of store files' handles; see file_handles.h.
//
// While the file is open SQLite keeps a POSIX read lock on it (in write-ahead
// log mode for the connection's whole life: that lock is what stops another
// program from folding in and deleting the log under a writer). Closing any
// descriptor of a file drops every POSIX lock this process holds on it, so no
// container may open and close a descriptor of its own on a file another
// container here has open; the shared one is closed only when the last
// container on the file is gone. The one moment a descriptor of a store file
// may be closed while another is kept is right after Acquire opened the first
// one of this process: SQLite, if it has the file open already, has not read
// it yet and so holds no lock on it (the file system's opening, which keeps
// descriptors above the standard streams, relies on that).
#include "store/file_handles.h"

#include <map>
#include <mutex>

namespace telvane::store {

using platform::FileError;
using platform::FileFault;
using platform::FileHandle;
using platform::FileSystem;
using platform::kNoFile;
using platform::OpenMode;
using platform::PathFacts;

namespace {

struct Shared {
  FileHandle file;
  int users;
  bool locked;
};

std::mutex& Mutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<FileHandles::Key, Shared>& Handles() {
  static std::map<FileHandles::Key, Shared> all;
  return all;
}

}  // namespace

FileError FileHandles::Acquire(FileSystem& fs, const std::string& path, bool write, bool create,
                               Key& key, FileHandle& file) {
  const std::lock_guard<std::mutex> guard(Mutex());
  PathFacts facts;
  if (!fs.Examine(path, true, facts)) {
    const auto it = Handles().find({&fs.HandleOwner(), facts.identity});
    if (it != Handles().end()) {
      ++it->second.users;
      key = it->first;
      file = it->second.file;
      return {};
    }
  }
  FileHandle opened = kNoFile;
  FileError error = fs.Open(path, write ? OpenMode::kReadWrite : OpenMode::kRead, opened);
  if (error.fault == FileFault::kMissing && create) {
    // Made here rather than by SQLite, so that it is private from the start.
    error = fs.Open(path, OpenMode::kCreateNew, opened);
  }
  if (error) return error;
  OwnedFile owned(fs, opened);
  if (FileError facted = fs.Facts(owned.get(), facts)) return facted;
  key = {&fs.HandleOwner(), facts.identity};
  file = owned.Release();
  Handles()[key] = Shared{file, 1, false};
  return {};
}

void FileHandles::Adopt(FileSystem& fs, OwnedFile file, bool locked, Key& key) {
  const std::lock_guard<std::mutex> guard(Mutex());
  PathFacts facts;
  fs.Facts(file.get(), facts);
  key = {&fs.HandleOwner(), facts.identity};
  Handles()[key] = Shared{file.Release(), 1, locked};
}

FileError FileHandles::Lock(FileSystem& fs, const Key& key) {
  const std::lock_guard<std::mutex> guard(Mutex());
  Shared& h = Handles().at(key);
  if (h.locked) return fs.ErrorOf(FileFault::kInUse);
  if (FileError error = fs.Lock(h.file)) return error;
  h.locked = true;
  return {};
}

void FileHandles::Release(FileSystem& fs, const Key& key, bool locked) {
  const std::lock_guard<std::mutex> guard(Mutex());
  const auto it = Handles().find(key);
  if (it == Handles().end()) return;
  if (locked) {
    fs.Unlock(it->second.file);
    it->second.locked = false;
  }
  if (--it->second.users == 0) {
    // Closed through the file system of the container that lets it go last:
    // the one that opened it may be gone by then.
    const OwnedFile last(fs, it->second.file);
    Handles().erase(it);
  }
}

}  // namespace telvane::store
