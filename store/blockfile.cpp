// TMemBlock, TPath and TResourceFile over an SQLite 3 database file.
#include "store/blockfile.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace {

constexpr std::int64_t kApplicationId = 0x514F5250;  // "QORP"
constexpr std::int64_t kUserVersion = 1;
// How long a write waits for a reader (another program) to finish its read.
constexpr int kBusyTimeoutMs = 10000;
// How long closing waits for readers to let the write-ahead log be folded in.
constexpr int kLeaveLogWaitMs = 250;
// What a person can do about a file that is not (or no longer) a profile store.
constexpr const char* kMoveAside = "; move it away and run again to start a new one";
// What a person can do about a failed write.
constexpr const char* kWriteHelp = "; make room on the disk and check that the file can be written";

std::string Normalise(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string OtherApplication(std::int64_t appId) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08llX", static_cast<unsigned long long>(appId) & 0xFFFFFFFFull);
  return std::string("is not a profile store (application_id 0x") + hex + ")" + kMoveAside;
}

std::string UnknownVersion(std::int64_t version) {
  return "is a profile store of an unknown version (user_version " + std::to_string(version) +
         "); use the edition that made it";
}

std::int32_t BigEndian32(const unsigned char* p) {
  return static_cast<std::int32_t>(std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                                   std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]});
}

// Reads the file's own header bytes through `fd` (the file's shared
// descriptor, see FileHandles) and says whether they are those of a profile
// store. SQLite must not open another program's file even to read it: that
// would roll back a hot journal or checkpoint a WAL left beside it, changing
// the file.
bool HeaderIsOurs(int fd, std::string& why) {
  unsigned char header[100] = {};
  const ssize_t got = pread(fd, header, sizeof header, 0);
  if (got != static_cast<ssize_t>(sizeof header) ||
      std::memcmp(header, "SQLite format 3", 16) != 0) {
    why = std::string("is not a profile store (file is not a database)") + kMoveAside;
    return false;
  }
  if (BigEndian32(header + 68) != kApplicationId) {
    why = OtherApplication(BigEndian32(header + 68));
    return false;
  }
  if (BigEndian32(header + 60) != kUserVersion) {
    why = UnknownVersion(BigEndian32(header + 60));
    return false;
  }
  return true;
}

// One descriptor per store file (device and inode) for every container of
// this process on that file: it carries the exclusive advisory lock and the
// reads of the file's header. While the file is open SQLite keeps a POSIX
// read lock on it (in write-ahead log mode for the connection's whole life:
// that lock is what stops another program from folding in and deleting the
// log under a writer). Closing any descriptor of a file drops every POSIX
// lock this process holds on it, so no container may open and close a
// descriptor of its own on a file another container here has open; the
// shared one is closed only when the last container on the file is gone.
class FileHandles {
 public:
  using Key = std::pair<dev_t, ino_t>;

  // The shared descriptor of the file at `path`, opened (read and write when
  // `write`, created when `create`) if this process has none yet. -1 with
  // `why` set when it cannot be opened.
  static int Acquire(const std::string& path, bool write, bool create, Key& key, std::string& why) {
    const std::lock_guard<std::mutex> guard(mutex_);
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
      const auto it = handles().find({st.st_dev, st.st_ino});
      if (it != handles().end()) {
        ++it->second.users;
        key = it->first;
        return it->second.fd;
      }
    }
    const int fd = open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC | (create ? O_CREAT : 0),
                        0666);
    if (fd < 0 || fstat(fd, &st) != 0) {
      why = std::string(write ? "cannot be opened for reading and writing: " : "cannot be read: ") +
            std::strerror(errno);
      if (fd >= 0) close(fd);
      return -1;
    }
    key = {st.st_dev, st.st_ino};
    handles()[key] = Handle{fd, 1, false};
    return fd;
  }

  // Takes the exclusive lock for this process's container; false (with
  // `inUse` telling why) when a container here or in another process has it.
  static bool Lock(const Key& key, bool& inUse) {
    const std::lock_guard<std::mutex> guard(mutex_);
    Handle& h = handles().at(key);
    inUse = true;
    if (h.locked) return false;
    // flock locks belong to the open file description and the kernel drops
    // them when the process dies.
    if (flock(h.fd, LOCK_EX | LOCK_NB) != 0) {
      inUse = errno == EWOULDBLOCK;
      return false;
    }
    h.locked = true;
    return true;
  }

  // Gives up one container's use (and its lock); closes the descriptor when
  // it was the last.
  static void Release(const Key& key, bool locked) {
    const std::lock_guard<std::mutex> guard(mutex_);
    const auto it = handles().find(key);
    if (it == handles().end()) return;
    if (locked) {
      flock(it->second.fd, LOCK_UN);
      it->second.locked = false;
    }
    if (--it->second.users == 0) {
      close(it->second.fd);
      handles().erase(it);
    }
  }

 private:
  struct Handle {
    int fd;
    int users;
    bool locked;
  };
  static std::map<Key, Handle>& handles() {
    static std::map<Key, Handle> all;
    return all;
  }
  static inline std::mutex mutex_;
};

}  // namespace

// ---------------------------------------------------------------- TMemBlock

TBoolean TMemBlock::APPEND(const void* data, std::int32_t length) {
  return INSERT(GETMEMLENGTH(), data, length);
}

TBoolean TMemBlock::INSERT(std::int32_t offset, const void* data, std::int32_t length) {
  if (offset < 0 || offset > GETMEMLENGTH() || length < 0 || (length > 0 && data == nullptr)) {
    return False;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  bytes_.insert(bytes_.begin() + offset, bytes, bytes + length);
  return True;
}

TBoolean TMemBlock::REMOVE(std::int32_t offset, std::int32_t length) {
  if (offset < 0 || length < 0 || offset > GETMEMLENGTH()) return False;
  const std::int32_t count = std::min(length, GETMEMLENGTH() - offset);
  bytes_.erase(bytes_.begin() + offset, bytes_.begin() + offset + count);
  return True;
}

TBoolean TMemBlock::COPYFROM(std::int32_t offset, void* destination, std::int32_t length) const {
  if (offset < 0 || length < 0 || destination == nullptr) return False;
  if (offset >= GETMEMLENGTH()) return True;
  const std::int32_t count = std::min(length, GETMEMLENGTH() - offset);
  std::memcpy(destination, bytes_.data() + offset, static_cast<std::size_t>(count));
  return True;
}

TBoolean TMemBlock::SETMEMLENGTH(std::int32_t length) {
  if (length < 0) return False;
  bytes_.resize(static_cast<std::size_t>(length), 0);
  return True;
}

// ---------------------------------------------------------------- TPath

TPath::TPath(const char* path) : path_(Normalise(path ? path : "")) {}

std::string TPath::GetDirectory() const {
  const auto slash = path_.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path_.substr(0, slash);
}

// ---------------------------------------------------------------- Database

// The open SQLite connection with its prepared statements and its use of the
// file's shared descriptor (FileHandles), which holds the advisory lock of an
// exclusive container.
class TResourceFile::Database {
 public:
  ~Database() {
    // Statements first, then the connection, then the descriptor.
    for (sqlite3_stmt* s : {exists_, get_, put_, remove_, list_}) sqlite3_finalize(s);
    if (db_ != nullptr && writable_) LeaveLog();
    if (db_ != nullptr) sqlite3_close_v2(db_);
    if (fd_ >= 0) FileHandles::Release(key_, locked_);
  }

  // Opens and checks the file. On failure returns the status and sets `why`;
  // the file is then exactly as it was (a missing file may have been created
  // empty by an exclusive opener).
  TResourceStatus Open(const std::string& path, bool readOnly, bool exclusive, bool mayCreate,
                       std::string& why) {
    path_ = path;
    struct stat existing {};
    const bool hasContent = stat(path.c_str(), &existing) == 0 && existing.st_size > 0;
    const bool lock = exclusive && !readOnly;
    if (lock || hasContent) {
      fd_ = FileHandles::Acquire(path, lock, lock && mayCreate, key_, why);
      if (fd_ < 0) return rs_notOpened;
    }
    if (lock) {
      // Locked before SQLite reads anything, so that two exclusive openers
      // never both get past the checks.
      bool inUse = false;
      if (!FileHandles::Lock(key_, inUse)) {
        why = inUse ? "in use: another profile store has it open; end that program first"
                    : std::string("cannot be locked: ") + std::strerror(errno);
        return inUse ? rs_inUse : rs_notOpened;
      }
      locked_ = true;
    }
    if (hasContent && !HeaderIsOurs(fd_, why)) return rs_notOpened;

    const int flags = readOnly ? SQLITE_OPEN_READONLY
                               : SQLITE_OPEN_READWRITE | (mayCreate ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
      why = std::string("cannot be opened: ") + (db_ ? sqlite3_errmsg(db_) : "out of memory");
      return rs_notOpened;
    }
    sqlite3_extended_result_codes(db_, 1);
    if (fd_ < 0) {
      // A file SQLite has just created: every container takes part in the
      // shared descriptor, so that no other one closes a descriptor of its own.
      fd_ = FileHandles::Acquire(path, false, false, key_, why);
      if (fd_ < 0) return rs_notOpened;
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    if (!readOnly && sqlite3_db_readonly(db_, "main") == 1) {
      why = "cannot be opened for reading and writing (it is read-only)";
      return rs_notOpened;
    }

    // Judged after SQLite's first read, which rolls back the hot journal that a
    // creation cut short leaves behind: such a file is empty again only then.
    std::int64_t pages = -1;
    const bool counted = QueryInt("PRAGMA page_count", pages);
    if (!counted && sqlite3_extended_errcode(db_) == SQLITE_READONLY_ROLLBACK) {
      // A read-only opener cannot undo the change; reading past it would show
      // a half-written state.
      why = "holds a change that a program cut short left unfinished (its journal " + path +
            "-journal is still there); the next program that opens the file for writing (the "
            "converter or Calvendra) undoes it. Keep the journal next to the file";
      return rs_notOpened;
    }
    const bool empty = counted && pages == 0;
    if (empty) {
      // A new file, or one left empty by a creation that was cut short: it
      // holds nothing, so it gets the schema. The schema and its header
      // values are written into the file itself, through the rollback
      // journal, before the log is used: openers decide from the file's own
      // header bytes whether it is a profile store, also while later writes
      // are still only in the log.
      if (readOnly) {
        why = "is empty, not a profile store";
        return rs_notOpened;
      }
      created_ = true;
      if (!Exec("PRAGMA journal_mode = DELETE", why) || !Exec("PRAGMA synchronous = FULL", why) ||
          !CreateSchema(why) || !Configure(why)) {
        return rs_notOpened;
      }
    } else {
      // Only reads until the file is known to be ours.
      if (!Check(why)) return rs_notOpened;
      if (!readOnly && !Configure(why)) return rs_notOpened;
    }
    return Prepare(why) ? rs_ok : rs_notOpened;
  }

  bool Exists(const char* name, std::uint32_t id, bool& found) {
    Bind(exists_, name, id);
    const int rc = sqlite3_step(exists_);
    found = rc == SQLITE_ROW;
    return Done(exists_, rc);
  }

  bool Get(const char* name, std::uint32_t id, TMemBlock& block) {
    Bind(get_, name, id);
    const int rc = sqlite3_step(get_);
    if (rc == SQLITE_ROW) {
      const void* data = sqlite3_column_blob(get_, 0);
      const int length = sqlite3_column_bytes(get_, 0);
      if (length > 0) block.APPEND(data, length);
    }
    return Done(get_, rc);
  }

  bool Put(const char* name, std::uint32_t id, const TMemBlock& block) {
    Bind(put_, name, id);
    // A null pointer would bind NULL; an empty block is a zero-length blob.
    static const std::uint8_t kNothing = 0;
    const void* data = block.GETMEMLENGTH() > 0 ? block.GetData() : &kNothing;
    sqlite3_bind_blob(put_, 3, data, block.GETMEMLENGTH(), SQLITE_STATIC);
    return Done(put_, sqlite3_step(put_));
  }

  bool Remove(const char* name, std::uint32_t id) {
    Bind(remove_, name, id);
    return Done(remove_, sqlite3_step(remove_));
  }

  bool List(std::vector<TResourceBlockInfo>& blocks) {
    int rc;
    while ((rc = sqlite3_step(list_)) == SQLITE_ROW) {
      TResourceBlockInfo info;
      const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(list_, 0));
      info.name = name ? name : "";
      info.id = static_cast<std::uint32_t>(sqlite3_column_int64(list_, 1));
      info.length = sqlite3_column_int(list_, 2);
      blocks.push_back(std::move(info));
    }
    return Done(list_, rc);
  }

  std::string Error() const { return sqlite3_errmsg(db_); }

  // Folds the write-ahead log into the file, removes it and syncs what the
  // file holds (and, for a new file, its folder's entry of it), so that a
  // closed store is complete and durable on its own. Folding in needs the
  // file to itself: a reader in the middle of a read is waited for a little.
  // While another connection keeps the file open the log stays for it and is
  // synced instead; the last writer to close folds it in (SQLite does so on
  // the last close).
  void LeaveLog() {
    // The fold and the removal of the log at full sync, like the schema.
    sqlite3_exec(db_, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    bool folded = false;
    for (int waited = 0; waited < kLeaveLogWaitMs && !folded; waited += 10) {
      folded = sqlite3_exec(db_, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr) ==
                   SQLITE_OK &&
               QueryText("PRAGMA journal_mode") == "delete";
      if (!folded) usleep(10 * 1000);
    }
    if (!folded) SyncFile(path_ + "-wal");
    if (fd_ >= 0) fsync(fd_);
    if (created_) SyncFile(TPath(path_.c_str()).GetDirectory());
  }

 private:
  // Write-ahead log with synchronous NORMAL while the file is open. Each
  // block call is one autocommit transaction: when it returns it is
  // committed, every other reader of the file sees it, and it is in the log,
  // which lives in the operating system's cache from the write on, so a
  // killed or crashed program loses no completed call. The next opener (any
  // SQLite reader) finds the completed calls in the log and folds them in.
  // NORMAL syncs the log only before it is folded into the file and the file
  // after that, so a power loss or a crash of the operating system can take
  // back the latest calls of a run but never tears or corrupts the file (the
  // converter writes its person directory after every person, so what such a
  // loss can take back is the latest persons, each whole or not listed). Syncing
  // the log at every commit (FULL) made a sync per call the cost of the
  // conversion, several times the rest of the run on full lists. LeaveLog(),
  // at close, folds the log back into the file at full sync, returns it to
  // DELETE mode and syncs the file, so that a closed store is durable and
  // complete on its own with nothing beside it.
  bool Configure(std::string& why) {
    if (!Exec("PRAGMA journal_mode = WAL", why) || !Exec("PRAGMA synchronous = NORMAL", why)) {
      return false;
    }
    writable_ = true;
    return true;
  }

  // Syncs the file or folder at `path` to the disk; one that is not there
  // (a log already gone) is skipped. Closing this descriptor drops no lock:
  // SQLite locks the file and the log's index, never the log.
  static void SyncFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
  }

  bool CreateSchema(std::string& why) {
    // One transaction: the file is either empty or complete.
    return Exec("BEGIN IMMEDIATE;"
                "PRAGMA application_id = 1364152912;"  // 0x514F5250
                "PRAGMA user_version = 1;"
                "CREATE TABLE block(name TEXT NOT NULL, id INTEGER NOT NULL,"
                " data BLOB NOT NULL, PRIMARY KEY (name, id));"
                "COMMIT;",
                why);
  }

  bool Check(std::string& why) {
    std::int64_t appId = 0;
    if (!QueryInt("PRAGMA application_id", appId)) {
      why = std::string("is not a profile store (") + sqlite3_errmsg(db_) + ")" + kMoveAside;
      return false;
    }
    if (appId != kApplicationId) {
      why = OtherApplication(appId);
      return false;
    }
    std::int64_t version = 0;
    if (!QueryInt("PRAGMA user_version", version) || version != kUserVersion) {
      why = UnknownVersion(version);
      return false;
    }
    std::int64_t tables = 0;
    sqlite3_stmt* probe = nullptr;
    const bool columns =
        sqlite3_prepare_v2(db_, "SELECT name, id, data FROM block LIMIT 0", -1, &probe, nullptr) ==
        SQLITE_OK;
    sqlite3_finalize(probe);
    if (!QueryInt("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'block'",
                  tables) ||
        tables != 1 || !columns) {
      why = std::string("is damaged: the table \"block\" is missing or incomplete") + kMoveAside;
      return false;
    }
    return true;
  }

  bool Prepare(std::string& why) {
    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&exists_, "SELECT 1 FROM block WHERE name = ?1 AND id = ?2"},
        {&get_, "SELECT data FROM block WHERE name = ?1 AND id = ?2"},
        {&put_,
         "INSERT INTO block(name, id, data) VALUES (?1, ?2, ?3)"
         " ON CONFLICT(name, id) DO UPDATE SET data = excluded.data"},
        {&remove_, "DELETE FROM block WHERE name = ?1 AND id = ?2"},
        {&list_, "SELECT name, id, length(data) FROM block ORDER BY name, id"},
    };
    for (const auto& [stmt, sql] : statements) {
      if (sqlite3_prepare_v2(db_, sql, -1, stmt, nullptr) != SQLITE_OK) {
        why = std::string("cannot be read: ") + sqlite3_errmsg(db_);
        return false;
      }
    }
    return true;
  }

  bool Exec(const char* sql, std::string& why) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    why = std::string("cannot be set up: ") + (message ? message : sqlite3_errmsg(db_));
    sqlite3_free(message);
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }

  bool QueryInt(const char* sql, std::int64_t& value) {
    sqlite3_stmt* stmt = nullptr;
    bool ok = false;
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      value = sqlite3_column_int64(stmt, 0);
      ok = true;
    }
    sqlite3_finalize(stmt);
    return ok;
  }

  std::string QueryText(const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      value = text ? text : "";
    }
    sqlite3_finalize(stmt);
    return value;
  }

  static void Bind(sqlite3_stmt* stmt, const char* name, std::uint32_t id) {
    sqlite3_bind_text(stmt, 1, name, -1, SQLITE_STATIC);
    sqlite3_bind_int64(stmt, 2, static_cast<sqlite3_int64>(id));
  }

  // Ends one use of a statement; true when it ran to completion.
  static bool Done(sqlite3_stmt* stmt, int rc) {
    const bool ok = rc == SQLITE_DONE || rc == SQLITE_ROW;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return ok;
  }

  sqlite3* db_ = nullptr;
  bool writable_ = false;  // opened for writing and set up: the log is ours to fold in
  int fd_ = -1;            // the file's shared descriptor, when this container uses it
  bool locked_ = false;    // this container holds the exclusive lock
  bool created_ = false;   // the file was new or empty and got the schema here
  std::string path_;
  std::pair<dev_t, ino_t> key_{};
  sqlite3_stmt* exists_ = nullptr;
  sqlite3_stmt* get_ = nullptr;
  sqlite3_stmt* put_ = nullptr;
  sqlite3_stmt* remove_ = nullptr;
  sqlite3_stmt* list_ = nullptr;
};

// ---------------------------------------------------------------- TResourceFile

TResourceFile::TResourceFile(const char* fileName, TPath* path, TDisk* /*disk*/, TFileOpen mode,
                             std::uint32_t flags, const char* /*text*/)
    : path_(Normalise(fileName ? fileName : path ? path->GetFullPath() : "")) {
  if (path_.empty()) {
    Fail(rs_notOpened, "no file name given");
    return;
  }
  const bool readOnly = (flags & kReadOnly) != 0;
  struct stat st {};
  const bool exists = stat(path_.c_str(), &st) == 0;
  existed_ = exists;
  if (!exists && (readOnly || mode == fo_open)) {
    Fail(rs_notOpened, "does not exist");
    return;
  }
  if (exists && mode == fo_create) {
    Fail(rs_notOpened, "already exists");
    return;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    Fail(rs_notOpened, "is not a file");
    return;
  }
  auto db = std::make_unique<Database>();
  std::string why;
  const TResourceStatus status = db->Open(path_, readOnly, (flags & kExclusive) != 0, !exists, why);
  if (status != rs_ok) {
    Fail(status, why);
    return;
  }
  db_ = std::move(db);
  readOnly_ = readOnly;
}

// Every write is committed when its call returns; closing folds the log into
// the file, syncs it and releases the connection and the lock.
TResourceFile::~TResourceFile() = default;

TBoolean TResourceFile::COMMIT() { return db_ && status_ == rs_ok ? True : False; }

TBoolean TResourceFile::IsOpen() const { return db_ ? True : False; }

void TResourceFile::Fail(TResourceStatus status, const std::string& what) {
  if (status_ != rs_ok) return;  // the first failure is the one reported
  status_ = status;
  statusText_ = path_ + ": " + what;
}

TBoolean TResourceFile::RESOURCEEXISTS(const char* name, std::uint32_t id) {
  if (!db_ || name == nullptr) return False;
  bool found = false;
  if (!db_->Exists(name, id, found)) {
    Fail(rs_failed, "cannot read block \"" + std::string(name) + "\" " + std::to_string(id) +
                        ": " + db_->Error());
    return False;
  }
  return found ? True : False;
}

TBoolean TResourceFile::GETRESOURCEBLOCK(TMemBlock& block, const char* name, std::uint32_t id) {
  block.SETMEMLENGTH(0);
  if (!db_ || name == nullptr) return False;
  if (!db_->Get(name, id, block)) {
    block.SETMEMLENGTH(0);
    Fail(rs_failed, "cannot read block \"" + std::string(name) + "\" " + std::to_string(id) +
                        ": " + db_->Error());
    return False;
  }
  return True;
}

TBoolean TResourceFile::Write(const TMemBlock& block, const char* name, std::uint32_t id) {
  if (!db_ || name == nullptr || status_ != rs_ok) return False;
  if (readOnly_) {
    Fail(rs_failed, "cannot write block \"" + std::string(name) + "\": opened read-only");
    return False;
  }
  if (!db_->Put(name, id, block)) {
    Fail(rs_failed, "cannot write block \"" + std::string(name) + "\" " + std::to_string(id) +
                        ": " + db_->Error() + kWriteHelp);
    return False;
  }
  return True;
}

TBoolean TResourceFile::SETRESOURCEBLOCK(const TMemBlock& block, const char* name,
                                         std::uint32_t id) {
  return Write(block, name, id);
}

TBoolean TResourceFile::ADDRESOURCEBLOCK(const TMemBlock& block, const char* name,
                                         std::uint32_t id, TCompressionType /*compression*/) {
  return Write(block, name, id);
}

TBoolean TResourceFile::REMOVERESOURCEBLOCK(const char* name, std::uint32_t id) {
  if (!db_ || name == nullptr || status_ != rs_ok) return False;
  if (readOnly_) {
    Fail(rs_failed, "cannot remove block \"" + std::string(name) + "\": opened read-only");
    return False;
  }
  if (!db_->Remove(name, id)) {
    Fail(rs_failed, "cannot remove block \"" + std::string(name) + "\" " + std::to_string(id) +
                        ": " + db_->Error() + kWriteHelp);
    return False;
  }
  return True;
}

TBoolean TResourceFile::ENUMRESOURCEBLOCKS(std::vector<TResourceBlockInfo>& blocks) {
  blocks.clear();
  if (!db_) return False;
  if (!db_->List(blocks)) {
    blocks.clear();
    Fail(rs_failed, "cannot list the blocks: " + db_->Error());
    return False;
  }
  return True;
}
