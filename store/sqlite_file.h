// The file of a TResourceFile as SQLite has it open: the connection with its
// statements, the container's use of the file's shared handle (which holds
// the exclusive lock), or while the file does not exist yet the lock of its
// folder. A holding container on a missing file has no connection until
// COMMIT puts the file in place. Every file operation goes through the
// container's file system: its own, and SQLite's through the store's file
// layer over it. Failures are kept in the container's state.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "store/block_statements.h"
#include "store/blockfile.h"
#include "store/file_handles.h"
#include "store/file_system_vfs.h"
#include "store/owned_file.h"
#include "store/sqlite_handles.h"

namespace telvane::store {

// How long a write waits for a reader (another program) to finish its read.
inline constexpr int kBusyTimeoutMs = 10000;
// How long the commit, and closing, wait for readers to let the write-ahead
// log be folded in.
inline constexpr int kLeaveLogWaitMs = 250;

}  // namespace telvane::store

class TResourceFile::SqliteFile {
 public:
  SqliteFile(telvane::platform::FileSystem& fileSystem, TResourceState& state)
      : fs_(fileSystem), state_(state), vfs_(fileSystem) {}
  ~SqliteFile();
  SqliteFile(const SqliteFile&) = delete;
  SqliteFile& operator=(const SqliteFile&) = delete;

  // Locks the folder of a file that does not exist yet for an exclusive container.
  TBoolean LockFolder(const std::string& folder);

  // Opens and checks the file. On failure the file is exactly as it was (a
  // missing file may have been created empty by an exclusive opener). A
  // holding container (`hold`) neither creates nor sets up the file: a
  // missing one is left to COMMIT, an existing one is only read until then.
  TBoolean Open(const std::string& path, bool readOnly, bool exclusive, bool mayCreate, bool hold);

  // Whether there is a file open: false while a holding container waits for
  // COMMIT to make it.
  bool Connected() const { return db() != nullptr; }
  // The block calls (block_statements.h); their failure is worded by the container.
  telvane::store::BlockStatements& Blocks() { return blocks_; }

  std::string Error() const { return db() ? sqlite3_errmsg(db()) : "no file"; }
  // A failed write of about `needed` bytes: SQLite's text, then its cause.
  std::string WriteError(std::uint64_t needed) const;

  // Writes the held changes to the file in one step (commit.cpp); each entry
  // is freed as soon as it is written. False (rs_failed) when the file is as before.
  TBoolean Commit(Held& held);
  // After a COMMIT that put a new file in place: opens it for the reads and
  // commits that follow.
  TBoolean Reopen();

 private:
  TBoolean Connect(int flags, TResourceState& state);
  TBoolean Configure();
  TBoolean CreateSchema();
  TBoolean Exec(const char* sql);
  void LeaveLog();
  TBoolean CommitInPlace(Held& held);
  TBoolean CommitNew(Held& held);
  TBoolean PlaceNewFile(const unsigned char* image, std::size_t size);
  void ReleaseFolder() { folder_.Close(); }  // drops the folder's lock
  void SyncFile(const std::string& path);
  void SyncFolder(const std::string& folder);
  bool Exists(const std::string& path);
  bool QueryInt(const char* sql, std::int64_t& value);
  std::string QueryText(const char* sql);
  sqlite3* db() const { return connection_.get(); }

  telvane::platform::FileSystem& fs_;
  TResourceState& state_;
  telvane::store::FileSystemVfs vfs_;  // before the connection, which must close first
  telvane::store::SqliteConnection connection_;
  telvane::store::BlockStatements blocks_;  // after the connection: finalized before it closes
  bool writable_ = false;  // opened for writing and set up: the log is ours to fold in
  telvane::platform::FileHandle fd_ =
      telvane::platform::kNoFile;     // the file's shared handle, when used
  telvane::store::OwnedFile folder_;  // locked while the file of an exclusive container is missing
  bool exclusive_ = false;            // an exclusive container that may write
  bool locked_ = false;               // this container holds the exclusive lock
  bool created_ = false;              // the file was new or empty and got the schema here
  std::string path_;
  std::optional<std::uint64_t> freeAtLook_;  // free on its disk when the file was opened
  std::string sides_;  // the file SQLite names its journal and log after (links followed)
  telvane::store::FileHandles::Key key_{};
};
