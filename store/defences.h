// What a store file is checked for before SQLite reads or writes it, and
// the defences every connection to it runs with (see defences.cpp). Each
// check reports as the store does: False, and the failure kept in `state`
// with the status `failAs`.
#pragma once

#include <sqlite3.h>

#include <string>

#include "platform/file_system.h"
#include "store/blockfile.h"

namespace telvane::store {

// Sets SQLite's defences for a file from elsewhere on `db`, before it reads anything.
void Harden(sqlite3* db);

// Whether the file's own first bytes, read through `file` (its shared
// handle), are those of a store; called for a file with content.
TBoolean HeaderIsOurs(platform::FileSystem& fs, platform::FileHandle file, TResourceState& state);

// Whether the rollback journal, the write-ahead log and the log's index
// beside the file SQLite names them after (`path`) are each missing or a
// regular file of this user with no other name.
TBoolean SideFilesUsable(platform::FileSystem& fs, const std::string& path, TResourceStatus failAs,
                         TResourceState& state);

}  // namespace telvane::store
