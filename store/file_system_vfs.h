// SQLite's own file calls for the store's connections: an SQLite file layer
// (VFS) that forwards every call to the one beneath it (the system's
// default, or the one the file system names with DatabaseVfs) and first asks
// the store's FileSystem (BeforeDatabaseCall) before each call that opens,
// reads, writes, truncates, syncs or removes a file, or makes its folder's
// entry durable. What the file system refuses, the call fails with, as that
// call fails on the system (a full disk is SQLITE_FULL on a write, an I/O
// error elsewhere), so that a test double between the store and the system
// meets the block file's own calls and SQLite's in one sequence.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace telvane::store {

// The layer of one file system, registered with SQLite while any FileSystemVfs
// of it exists. A connection opened with VfsName() must be closed before the
// FileSystemVfs that named it goes.
class FileSystemVfs {
 public:
  explicit FileSystemVfs(platform::FileSystem& fileSystem);
  ~FileSystemVfs();
  FileSystemVfs(const FileSystemVfs&) = delete;
  FileSystemVfs& operator=(const FileSystemVfs&) = delete;

  // The name to open connections with (sqlite3_open_v2's last argument);
  // null when the layer could not be made (no VFS of that name beneath).
  const char* VfsName() const;

  struct Layer;

 private:
  Layer* layer_;
};

// The file SQLite reaches under `path` through the layer `vfsName` (null:
// the default): the full path, with a symbolic link in its place followed
// to what it points at, as SQLite names the journal and log beside it.
// `path` itself when the layer cannot say, and on Windows, where SQLite
// names them after the path as given.
std::string DatabasePath(const char* vfsName, const std::string& path);

}  // namespace telvane::store
