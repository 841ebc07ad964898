// The two ways a holding container's COMMIT writes its held changes (see
// sqlite_file.h): into an existing file in place, in one transaction through
// SQLite's rollback journal at full sync; or as a new file built complete in
// memory, written to a file without a name in the same folder and linked
// under its name only when synced, never over a file that appeared
// meanwhile. A kill or failure at any point leaves the file as it was or with
// every change; a container destroyed without COMMIT leaves the file byte for
// byte as it was and nothing beside it.
#include <sqlite3.h>

#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/folder_separators.h"
#include "store/container_format.h"
#include "store/defences.h"
#include "store/sqlite_file.h"
#include "store/write_refusal.h"

using telvane::platform::FileError;
using telvane::platform::FileFault;
using telvane::platform::FileHandle;
using telvane::platform::kNoFile;
using telvane::platform::PathFacts;
using telvane::store::BlockStatements;
using telvane::store::CommitFailure;
using telvane::store::FileHandles;
using telvane::store::kBusyTimeoutMs;
using telvane::store::kLeaveLogWaitMs;
using telvane::store::OpenConnection;
using telvane::store::OwnedFile;
using telvane::store::PrepareStatement;
using telvane::store::SqliteConnection;
using telvane::store::SqliteStatement;
using telvane::store::WriteRefusal;

namespace {

// The held blocks are small allocations, which the C library keeps for
// reuse when freed rather than giving them back; the database being built is
// one large one that cannot reuse them. Handing the freed pages back now and
// then keeps the two from adding up.
constexpr std::size_t kTrimEvery = 1 << 20;
void ReturnFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace

TBoolean TResourceFile::SqliteFile::Commit(Held& held) {
  // The journal or the new file would be made or read by name beside it.
  if (!telvane::store::SideFilesUsable(fs_, sides_, rs_failed, state_)) return False;
  return db() == nullptr ? CommitNew(held) : CommitInPlace(held);
}

// The file keeps its inode, and with it its permissions, owner and hard
// links. A failure or a kill at any point leaves the file as before (a kill
// leaves the journal, which the next opener plays back).
TBoolean TResourceFile::SqliteFile::CommitInPlace(Held& held) {
  // A file an older program left in write-ahead-log mode is folded back and
  // returned to the rollback journal first, its content unchanged. While
  // another program keeps the log open that cannot be done: the commit then
  // goes through the log, which at full sync is as atomic and durable, and
  // the last program to close the file folds it in.
  sqlite3_exec(db(), "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
  if (QueryText("PRAGMA journal_mode") == "wal") {
    sqlite3_busy_timeout(db(), kLeaveLogWaitMs);
    sqlite3_exec(db(), "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(db(), kBusyTimeoutMs);
    // A log still there after the commit is folded in by the last close.
    sqlite3_db_config(db(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  }
  const bool hadTable = blocks_.Ready();
  // The journal copies at most the whole file; the held blocks come on top.
  PathFacts st;
  std::uint64_t needed = !fs_.Facts(fd_, st) ? st.size : 0;
  if (!hadTable && st.size == 0) {
    // An empty file (a placeholder made by hand) holds no data and so no
    // mode worth keeping: the store made in it is private, as a new one is.
    if (const FileError error = fs_.MakePrivate(fd_)) {
      return state_.Fail(rs_failed,
                         "cannot be made private to you (" + error.text + "); nothing was written");
    }
  }
  for (const auto& [key, bytes] : held) needed += bytes ? bytes->size() + key.first.size() + 16 : 0;
  bool ok = sqlite3_exec(db(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (ok && hadTable) {
    // Checked again under the write lock: another program may have changed
    // the schema since the file was opened.
    const std::string foreign = telvane::store::container::SchemaProblem(db());
    if (!foreign.empty()) {
      sqlite3_exec(db(), "ROLLBACK", nullptr, nullptr, nullptr);
      return state_.Fail(rs_failed,
                         foreign.substr(0, foreign.find(telvane::store::container::kMoveAside)) +
                             " now (another program changed it while the changes were held); "
                             "nothing was written");
    }
  }
  if (ok && !hadTable) {
    // A failure here is told as the commit's (below).
    TResourceState preparing;
    ok = sqlite3_exec(db(), telvane::store::container::SchemaSql().c_str(), nullptr, nullptr,
                      nullptr) == SQLITE_OK &&
         blocks_.Prepare(db(), preparing);
  }
  for (auto it = held.begin(); ok && it != held.end(); it = held.erase(it)) {
    const char* name = it->first.first.c_str();
    const std::uint32_t id = it->first.second;
    ok = it->second ? blocks_.Put(name, id, it->second->data(), it->second->size())
                    : blocks_.Remove(name, id);
  }
  ok = ok && sqlite3_exec(db(), "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!ok) {
    std::string why = CommitFailure(fs_, db(), needed, path_, freeAtLook_);
    sqlite3_exec(db(), "ROLLBACK", nullptr, nullptr, nullptr);
    // Where the rollback could not write either, its journal is left: the
    // next program to open the file for writing plays it back.
    if (Exists(sides_ + "-journal")) {
      why += "; keep " + sides_ + "-journal beside it: the next opening restores the file from it";
    }
    if (!hadTable) blocks_.Finalize();  // prepared on the schema rolled back
    return state_.Fail(rs_failed, why);
  }
  // The journal's removal is what commits: it is made durable with the folder.
  SyncFolder(TPath(path_.c_str()).GetDirectory());
  return True;
}

// Built as an SQLite database in memory (SQLite's memdb), written out in one
// piece to a file without a name in the target's folder, synced, and only
// then linked under the target's name. The link never replaces: a file that
// appeared at the path meanwhile stays as it is and the commit fails. A kill
// at any moment leaves no file or the complete one.
TBoolean TResourceFile::SqliteFile::CommitNew(Held& held) {
  SqliteConnection connection;
  SqliteStatement putStatement;  // declared after connection: finalized before it is closed
  // The journal of the building database is off: a failure discards it whole.
  bool ok = OpenConnection("new", connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                           "memdb") == SQLITE_OK &&
            sqlite3_exec(connection.get(), "PRAGMA journal_mode = OFF; BEGIN", nullptr, nullptr,
                         nullptr) == SQLITE_OK &&
            sqlite3_exec(connection.get(), telvane::store::container::SchemaSql().c_str(), nullptr,
                         nullptr, nullptr) == SQLITE_OK &&
            PrepareStatement(connection.get(), BlockStatements::kPutSql, putStatement) == SQLITE_OK;
  sqlite3* const memory = connection.get();
  sqlite3_stmt* const put = putStatement.get();
  std::size_t freed = 0;
  for (auto it = held.begin(); ok && it != held.end(); it = held.erase(it)) {
    if (it->second) {
      ok = BlockStatements::PutInto(put, it->first.first.c_str(), it->first.second,
                                    it->second->data(), it->second->size());
      freed += it->second->size();
    }
    if (freed >= kTrimEvery) {
      ReturnFreedMemory();
      freed = 0;
    }
  }
  ok = ok && sqlite3_exec(memory, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_int64 size = 0;
  // The database's own memory, not a copy of it.
  const unsigned char* image =
      ok ? sqlite3_serialize(memory, "main", &size, SQLITE_SERIALIZE_NOCOPY) : nullptr;
  if (image == nullptr) {
    return state_.Fail(rs_failed, std::string("cannot be built in memory: ") +
                                      (memory ? sqlite3_errmsg(memory) : "out of memory"));
  }
  return PlaceNewFile(image, static_cast<std::size_t>(size));
}

// The file keeps the exclusive lock from before it has a name, so that no
// opener ever finds it unlocked. Where the file system has no files without
// a name, a named temporary beside the target is used (a kill can leave
// that one behind, never a partial target).
TBoolean TResourceFile::SqliteFile::PlaceNewFile(const unsigned char* image, std::size_t size) {
  const std::string folder = TPath(path_.c_str()).GetDirectory();
  const std::string name(telvane::platform::LastPathName(path_));
  // The folder: the one locked while the file was missing, else opened here.
  OwnedFile opened;
  if (!folder_) {
    FileHandle handle = kNoFile;
    if (const FileError error = fs_.OpenFolder(folder, handle)) {
      return state_.Fail(rs_failed, "its folder cannot be opened: " + error.text);
    }
    opened = OwnedFile(fs_, handle);
  }
  const FileHandle dir = folder_ ? folder_.get() : opened.get();
  OwnedFile file;
  std::string temp;
  const auto fail = [&](const std::string& what) {
    file.Close();
    if (!temp.empty()) fs_.RemoveIn(dir, temp);
    return state_.Fail(rs_failed, what);
  };
  const auto refusal = [&](const FileError& error) {
    return WriteRefusal(fs_, 0, error, size, path_, freeAtLook_);
  };
  FileHandle made = kNoFile;
  if (const FileError error = fs_.NewUnnamed(dir, name, made, temp)) {
    temp.clear();
    return fail("cannot be created: " + refusal(error));
  }
  file = OwnedFile(fs_, made);
  if (exclusive_) {
    if (const FileError error = fs_.Lock(file.get()))
      return fail("cannot be locked: " + error.text);
  }
  if (const FileError error = fs_.WriteAt(file.get(), 0, image, size)) {
    return fail("cannot be written, so nothing was created: " + refusal(error));
  }
  if (const FileError error = fs_.Sync(file.get())) {
    return fail("cannot be written, so nothing was created: " + refusal(error));
  }
  bool temporaryKept = false;
  if (const FileError error = fs_.GiveName(dir, file.get(), temp, name, temporaryKept)) {
    if (!temporaryKept) temp.clear();
    return fail(error.fault == FileFault::kExists
                    ? std::string("appeared while the changes were held (another program made "
                                  "it); it was left as it is and nothing was written: move it "
                                  "away, or end that program, and run again")
                    : "cannot be created: " + refusal(error));
  }
  if (temporaryKept) fs_.RemoveIn(dir, temp);
  temp.clear();
  if (const FileError error = fs_.SyncFolder(dir)) {
    // Not known to be durable: taken back, so that a failed commit leaves no file.
    PathFacts ours, there;
    if (!fs_.Facts(file.get(), ours) && !fs_.ExamineIn(dir, name, there) &&
        ours.identity == there.identity) {
      fs_.RemoveIn(dir, name);
    }
    return fail("cannot be created, as its folder cannot be synced: " + refusal(error));
  }
  opened.Close();
  fd_ = file.get();
  FileHandles::Adopt(fs_, std::move(file), exclusive_, key_);
  locked_ = exclusive_;
  ReleaseFolder();  // the file is in place and locked itself
  return True;
}
