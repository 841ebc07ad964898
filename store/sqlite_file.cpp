// Opening, checking and closing a store file; see sqlite_file.h. The held
// changes' commits are in commit.cpp.
//
// Without kHoldChanges the container writes per call (Configure); a holding
// container never switches to the log: its one commit goes through the
// rollback journal (commit.cpp).
//
// An exclusive container locks the file (the file system's advisory lock)
// for its whole life; while the file does not exist, it locks the file's
// folder instead.
#include "store/sqlite_file.h"

#include "store/container_format.h"
#include "store/defences.h"
#include "store/write_refusal.h"

using telvane::platform::FileError;
using telvane::platform::FileFault;
using telvane::platform::FileHandle;
using telvane::platform::kNoFile;
using telvane::platform::OpenMode;
using telvane::platform::PathFacts;
using telvane::store::FileHandles;
using telvane::store::kBusyTimeoutMs;
using telvane::store::kLeaveLogWaitMs;
using telvane::store::OpenConnection;
using telvane::store::OwnedFile;
using telvane::store::PrepareStatement;
using telvane::store::SqliteStatement;

namespace {

constexpr const char* kInUse = "in use: another profile store has it open; end that program first";
// About what setting up a file writes: a few pages and their journal.
constexpr std::uint64_t kSetUpBytes = 64 * 1024;

}  // namespace

TResourceFile::SqliteFile::~SqliteFile() {
  // Statements first, then the connection, then the handles.
  blocks_.Finalize();
  if (db() != nullptr && writable_) LeaveLog();
  connection_.reset();
  if (fd_ != kNoFile) FileHandles::Release(fs_, key_, locked_);
  ReleaseFolder();
}

// The exclusive lock of a file that does not exist yet: the file system's
// lock of its folder, taken by every exclusive opener that finds the file
// missing, and kept until the file is in place and locked itself. Each
// container opens the folder on its own, so that two containers of this
// process exclude each other too; closing a folder's handle drops no lock on
// a file. It covers every missing store file of the folder.
TBoolean TResourceFile::SqliteFile::LockFolder(const std::string& folder) {
  FileHandle opened = kNoFile;
  if (const FileError error = fs_.OpenFolder(folder, opened)) {
    return state_.Fail(rs_notOpened,
                       "cannot be created (its folder cannot be opened: " + error.text + ")");
  }
  folder_ = OwnedFile(fs_, opened);
  if (const FileError error = fs_.Lock(folder_.get())) {
    const bool inUse = error.fault == FileFault::kInUse;
    ReleaseFolder();
    return state_.Fail(inUse ? rs_inUse : rs_notOpened,
                       inUse ? kInUse : "cannot be locked: " + error.text);
  }
  return True;
}

TBoolean TResourceFile::SqliteFile::Open(const std::string& path, bool readOnly, bool exclusive,
                                         bool mayCreate, bool hold) {
  path_ = path;
  // SQLite keeps its journal and log beside the file a link in the path's
  // place points at: the side files are judged there.
  sides_ = telvane::store::DatabasePath(vfs_.VfsName(), path);
  std::uint64_t free = 0;
  if (!fs_.FreeSpace(TPath(path.c_str()).GetDirectory(), free)) freeAtLook_ = free;
  // A read-only container may hold the lock too (a look at the store that
  // must not meet another program's changes); its descriptor stays read-only.
  const bool lock = exclusive;
  exclusive_ = lock;
  if (hold && mayCreate) return True;  // nothing to open before COMMIT
  PathFacts existing;
  const bool hasContent = !fs_.Examine(path, true, existing) && existing.size > 0;
  // A missing file is made here, private, before SQLite opens it.
  const bool create = mayCreate && !readOnly;
  const bool write = !readOnly && (lock || create);
  if (const FileError error = FileHandles::Acquire(fs_, path, write, create, key_, fd_)) {
    fd_ = kNoFile;
    return state_.Fail(
        rs_notOpened,
        std::string(write ? "cannot be opened for reading and writing: " : "cannot be read: ") +
            error.text);
  }
  if (lock) {
    // Locked before SQLite reads anything, so that two exclusive openers
    // never both get past the checks.
    if (const FileError error = FileHandles::Lock(fs_, key_)) {
      const bool inUse = error.fault == FileFault::kInUse;
      return state_.Fail(inUse ? rs_inUse : rs_notOpened,
                         inUse ? kInUse : "cannot be locked: " + error.text);
    }
    locked_ = true;
    ReleaseFolder();  // the file exists and is locked itself now
  }
  if (hasContent && !telvane::store::HeaderIsOurs(fs_, fd_, state_)) return False;
  // Even a reader writes beside the file (the log's index; a journal it plays back).
  if (!telvane::store::SideFilesUsable(fs_, sides_, rs_notOpened, state_)) return False;

  const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  if (!Connect(flags, state_)) return False;
  if (hold && Exists(sides_ + "-wal")) {
    // An older program's log lies beside the file: it is read, and left as
    // it is unless COMMIT folds it in (SQLite would fold it in at close).
    // Without such a log, the one SQLite makes to read a file in
    // write-ahead-log mode is empty and removed at close, the file untouched.
    sqlite3_db_config(db(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  }
  if (!readOnly && sqlite3_db_readonly(db(), "main") == 1) {
    return state_.Fail(rs_notOpened, "cannot be opened for reading and writing (it is read-only)");
  }

  // Judged after SQLite's first read, which rolls back the hot journal that a
  // creation (or a commit) cut short leaves behind: such a file is empty, or
  // as before that commit, again only then.
  std::int64_t pages = -1;
  const bool counted = QueryInt("PRAGMA page_count", pages);
  if (!counted && sqlite3_extended_errcode(db()) == SQLITE_READONLY_ROLLBACK) {
    // A read-only opener cannot undo the change; reading past it would show
    // a half-written state.
    return state_.Fail(
        rs_notOpened,
        "holds a change that a program cut short left unfinished (its journal " + sides_ +
            "-journal is still there); the next program that opens the file for writing (the "
            "converter or Calvendra) undoes it. Keep the journal next to the file");
  }
  const bool empty = counted && pages == 0;
  if (empty) {
    // A new file, or one left empty by a creation that was cut short: it
    // holds nothing, so it gets the schema. The schema and its header
    // values are written into the file itself, through the rollback
    // journal, before the log is used: openers decide from the file's own
    // header bytes whether it is a profile store, also while later writes
    // are still only in the log. A holding container gives it the schema
    // in its COMMIT.
    if (readOnly) return state_.Fail(rs_notOpened, telvane::store::container::kEmpty);
    if (hold) return True;
    created_ = true;
    if (!Exec("PRAGMA journal_mode = DELETE") || !Exec("PRAGMA synchronous = FULL") ||
        !CreateSchema() || !Configure()) {
      return False;
    }
  } else {
    // Only reads until the file is known to be ours.
    const std::string problem = telvane::store::container::DatabaseProblem(db());
    if (!problem.empty()) return state_.Fail(rs_notOpened, problem);
    if (!readOnly && !hold && !Configure()) return False;
  }
  return blocks_.Prepare(db(), state_);
}

std::string TResourceFile::SqliteFile::WriteError(std::uint64_t needed) const {
  return db() ? std::string(sqlite3_errmsg(db())) + ": " +
                    telvane::store::WriteRefusal(fs_, db(), needed, path_, freeAtLook_)
              : "no file";
}

TBoolean TResourceFile::SqliteFile::Reopen() {
  TResourceState opening;
  if (!telvane::store::SideFilesUsable(fs_, sides_, rs_failed, opening) ||
      !Connect(SQLITE_OPEN_READWRITE, opening)) {
    return state_.Fail(rs_failed, "was written, but " + opening.GetWhat());
  }
  if (!blocks_.Prepare(db(), opening)) return state_.Fail(rs_failed, opening.GetWhat());
  return True;
}

// Folds the write-ahead log into the file, removes it and syncs what the
// file holds (and, for a new file, its folder's entry of it), so that a
// closed store is complete and durable on its own. Folding in needs the file
// to itself: a reader in the middle of a read is waited for a little. While
// another connection keeps the file open the log stays for it and is synced
// instead; the last writer to close folds it in (SQLite does so on the last
// close).
void TResourceFile::SqliteFile::LeaveLog() {
  // The fold and the removal of the log at full sync, like the schema.
  sqlite3_exec(db(), "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
  bool folded = false;
  for (int waited = 0; waited < kLeaveLogWaitMs && !folded; waited += 10) {
    folded = sqlite3_exec(db(), "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr) ==
                 SQLITE_OK &&
             QueryText("PRAGMA journal_mode") == "delete";
    if (!folded) fs_.Sleep(10);
  }
  if (!folded) SyncFile(sides_ + "-wal");
  if (fd_ != kNoFile) fs_.Sync(fd_);
  if (created_) SyncFolder(TPath(path_.c_str()).GetDirectory());
}

// Opens the connection to the existing file with SQLite's defences (Harden).
TBoolean TResourceFile::SqliteFile::Connect(int flags, TResourceState& state) {
  // Without the layer SQLite would reach the file through the system's own
  // calls, past the file system the container was given.
  if (vfs_.VfsName() == nullptr) {
    return state.Fail(
        rs_notOpened,
        "cannot be opened: SQLite's files could not be routed through the store's file layer");
  }
  if (OpenConnection(path_.c_str(), connection_, flags | SQLITE_OPEN_NOMUTEX, vfs_.VfsName()) !=
      SQLITE_OK) {
    return state.Fail(rs_notOpened, std::string("cannot be opened: ") +
                                        (db() ? sqlite3_errmsg(db()) : "out of memory"));
  }
  sqlite3_extended_result_codes(db(), 1);
  telvane::store::Harden(db());
  sqlite3_busy_timeout(db(), kBusyTimeoutMs);
  return True;
}

// A container that writes per call: write-ahead log with synchronous
// NORMAL while the file is open. Each block call is one autocommit
// transaction: when it returns it is committed, every other reader of the
// file sees it, and it is in the log, which lives in the operating system's
// cache from the write on, so a killed or crashed program loses no
// completed call. The next opener (any SQLite reader) finds the completed
// calls in the log and folds them in. NORMAL syncs the log only before it
// is folded into the file and the file after that, so a power loss or a
// crash of the operating system can take back the latest calls of a run
// but never tears or corrupts the file (the converter writes its person
// directory after every person, so what such a loss can take back is the
// latest persons, each whole or not listed). Syncing the log at every
// commit (FULL) made a sync per call the cost of the conversion, several
// times the rest of the run on full lists. Closing folds the log back
// (LeaveLog).
TBoolean TResourceFile::SqliteFile::Configure() {
  if (!Exec("PRAGMA journal_mode = WAL") || !Exec("PRAGMA synchronous = NORMAL")) return False;
  writable_ = true;
  return True;
}

TBoolean TResourceFile::SqliteFile::CreateSchema() {
  // One transaction: the file is either empty or complete.
  return Exec(("BEGIN IMMEDIATE;" + telvane::store::container::SchemaSql() + "COMMIT;").c_str());
}

TBoolean TResourceFile::SqliteFile::Exec(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db(), sql, nullptr, nullptr, &message) == SQLITE_OK) return True;
  const std::string what =
      std::string("cannot be set up (") + (message ? message : sqlite3_errmsg(db())) +
      "): " + telvane::store::WriteRefusal(fs_, db(), kSetUpBytes, path_, freeAtLook_);
  sqlite3_free(message);
  sqlite3_exec(db(), "ROLLBACK", nullptr, nullptr, nullptr);
  return state_.Fail(rs_notOpened, what);
}

// Syncs the file at `path` to the disk; one that is not there (a log already
// gone) is skipped. Closing this handle drops no lock: SQLite locks the file
// and the log's index, never the log.
void TResourceFile::SqliteFile::SyncFile(const std::string& path) {
  FileHandle opened = kNoFile;
  if (fs_.Open(path, OpenMode::kRead, opened)) return;
  const OwnedFile file(fs_, opened);
  fs_.Sync(file.get());
}

// Syncs the folder's entries (a file made or removed in it) to the disk.
void TResourceFile::SqliteFile::SyncFolder(const std::string& folder) {
  FileHandle opened = kNoFile;
  if (fs_.OpenFolder(folder, opened)) return;
  const OwnedFile dir(fs_, opened);
  fs_.SyncFolder(dir.get());
}

// Whether there is anything at `path` (following a link).
bool TResourceFile::SqliteFile::Exists(const std::string& path) {
  PathFacts facts;
  return !fs_.Examine(path, true, facts);
}

bool TResourceFile::SqliteFile::QueryInt(const char* sql, std::int64_t& value) {
  SqliteStatement stmt;
  if (PrepareStatement(db(), sql, stmt) != SQLITE_OK || sqlite3_step(stmt.get()) != SQLITE_ROW)
    return false;
  value = sqlite3_column_int64(stmt.get(), 0);
  return true;
}

std::string TResourceFile::SqliteFile::QueryText(const char* sql) {
  SqliteStatement stmt;
  if (PrepareStatement(db(), sql, stmt) != SQLITE_OK || sqlite3_step(stmt.get()) != SQLITE_ROW)
    return {};
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
  return text ? text : "";
}
