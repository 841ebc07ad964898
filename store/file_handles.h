// One handle per store file for every container of this process on it: the
// handle carries the exclusive advisory lock and the reads of the file's
// header, and is closed when the last container on the file lets it go.
// Handles are shared between the file systems of one owner of handles (a
// test double and the system beneath it).
#pragma once

#include <string>
#include <utility>

#include "platform/file_system.h"
#include "store/owned_file.h"

namespace telvane::store {

class FileHandles {
 public:
  using Key = std::pair<const platform::FileSystem*, platform::FileIdentity>;

  // The shared handle of the file at `path`, opened (read and write when
  // `write`, created private when `create` and missing) if this process has
  // none yet; the file system's error when it cannot be opened.
  static platform::FileError Acquire(platform::FileSystem& fs, const std::string& path, bool write,
                                     bool create, Key& key, platform::FileHandle& file);

  // Makes `file`, a file this process has just put in place (locked already
  // when `locked`), the file's shared handle.
  static void Adopt(platform::FileSystem& fs, OwnedFile file, bool locked, Key& key);

  // Takes the exclusive lock for this process's container; kInUse when a
  // container here or in another process has it.
  static platform::FileError Lock(platform::FileSystem& fs, const Key& key);

  // Gives up one container's use (and its lock, when `locked`); the last
  // one closes the handle.
  static void Release(platform::FileSystem& fs, const Key& key, bool locked);
};

}  // namespace telvane::store
