// TMemBlock, TPath and TResourceFile over an SQLite 3 database file.
#include "store/blockfile.h"

#include <sqlite3.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/file_system.h"
#include "platform/folder_separators.h"
#include "store/database_files.h"
#include "store/sqlite_handles.h"

using telvane::platform::FileError;
using telvane::platform::FileFault;
using telvane::platform::FileHandle;
using telvane::platform::FileIdentity;
using telvane::platform::FileSystem;
using telvane::platform::kNoFile;
using telvane::platform::OpenMode;
using telvane::platform::PathFacts;
using telvane::platform::PathKind;
using telvane::store::DatabaseFiles;
using telvane::store::DatabasePath;
using telvane::store::OpenConnection;
using telvane::store::PrepareStatement;
using telvane::store::SqliteConnection;
using telvane::store::SqliteStatement;

namespace {

constexpr std::int64_t kApplicationId = 0x514F5250;  // "QORP"
constexpr std::int64_t kUserVersion = 1;
// How long a write waits for a reader (another program) to finish its read.
constexpr int kBusyTimeoutMs = 10000;
// How long closing waits for readers to let the write-ahead log be folded in.
constexpr int kLeaveLogWaitMs = 250;
// What a person can do about a file that is not (or no longer) a profile store.
constexpr const char* kMoveAside = "; move it away and run again to start a new one";
// The store's table as SQLite keeps its statement in the schema.
constexpr const char* kTableSql =
    "CREATE TABLE block(name TEXT NOT NULL, id INTEGER NOT NULL,"
    " data BLOB NOT NULL, PRIMARY KEY (name, id))";
// The table and header values of a store, written in one transaction with it.
const std::string& Schema() {
  static const std::string schema = std::string(
                                        "PRAGMA application_id = 1364152912;"  // 0x514F5250
                                        "PRAGMA user_version = 1;") +
                                    kTableSql + ";";
  return schema;
}
// The tables SQLite makes for itself (ANALYZE, AUTOINCREMENT); a store may hold them.
constexpr const char* kSqliteTables[] = {"sqlite_stat1", "sqlite_stat2", "sqlite_stat3",
                                         "sqlite_stat4", "sqlite_sequence"};
// The files SQLite keeps beside a database, named by its path and these.
constexpr const char* kSideFiles[] = {"-journal", "-wal", "-shm"};
constexpr const char* kInUse = "in use: another profile store has it open; end that program first";

// Backslashes separate folders too (the settings name folders the Windows
// way); the path is kept in the system's own form.
std::string Normalise(std::string path) { return telvane::platform::NativePath(std::move(path)); }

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

// Reads the file's own header bytes through `file` (the file's shared
// handle, see FileHandles) and says whether they are those of a profile
// store. SQLite must not open another program's file even to read it: that
// would roll back a hot journal or checkpoint a WAL left beside it, changing
// the file.
bool HeaderIsOurs(FileSystem& fs, FileHandle file, std::string& why) {
  unsigned char header[100] = {};
  std::size_t got = 0;
  if (fs.ReadAt(file, 0, header, sizeof header, got) || got != sizeof header ||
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

// Why one of the files SQLite keeps beside the store (its rollback journal,
// its write-ahead log, the log's index) cannot be used; empty when each is
// missing or a regular file of this user with no other name. SQLite opens
// them by name and writes into whatever it finds there: through a symbolic
// link or a second name it would overwrite another file, a named pipe or a
// folder would stall or fail it halfway, and another user's file could be
// made to feed it a journal to play back into the store.
std::string SideFileProblem(FileSystem& fs, const std::string& path) {
  for (const char* suffix : kSideFiles) {
    const std::string side = path + suffix;
    PathFacts st;
    if (const FileError error = fs.Examine(side, false, st)) {
      if (error.fault == FileFault::kMissing) continue;
      return "cannot be used: the file beside it " + side + " cannot be examined (" + error.text +
             "); nothing was written";
    }
    const char* what = st.kind == PathKind::kLink   ? "is a symbolic link"
                       : st.kind == PathKind::kFolder ? "is a folder"
                       : st.kind == PathKind::kPipe   ? "is a named pipe"
                       : st.kind != PathKind::kFile   ? "is not a regular file"
                       : st.links != 1                ? "has another name as well (a hard link)"
                       : !st.ours                     ? "belongs to another user"
                                                      : nullptr;
    if (what != nullptr) {
      return "cannot be used: the file beside it " + side + " " + what +
             ", and the store would write through it; nothing was written: move " + side +
             " away and run again";
    }
  }
  return {};
}

// An SQL statement in a form where only its words count: lower case, runs of
// white space as one space, none next to parentheses and commas.
std::string Condensed(std::string_view sql) {
  std::string out;
  bool space = false;
  for (const char c : sql) {
    if (std::isspace(static_cast<unsigned char>(c)) != 0) {
      space = true;
      continue;
    }
    const bool tight = c == '(' || c == ')' || c == ',';
    if (space && !out.empty() && !tight && out.back() != '(' && out.back() != ',') out += ' ';
    space = false;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// A byte count as a person reads it.
std::string Size(std::uint64_t bytes) {
  char text[32];
  if (bytes < 1000) {
    std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  } else {
    const char* units[] = {"kB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1000;
    int unit = 0;
    while (value >= 1000 && unit < 3) {
      value /= 1000;
      ++unit;
    }
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  }
  return text;
}

// Why a write of the store file did not reach it, as what a person reads
// after the failure: the cause and what to do. `code` is SQLite's result
// (0 for a call of the store's own), `error` the file system's error (none
// when it is not known), `needed` about how many bytes the write needed on
// the disk of `path`.
std::string WriteRefusal(FileSystem& fs, int code, const FileError& error, std::uint64_t needed,
                         const std::string& path, std::optional<std::uint64_t> freeAtLook = std::nullopt) {
  const int primary = code & 0xFF;
  // SQLite does not always keep the system's reason of a failed write or
  // sync: where it is unknown, the file-size limit and the free space tell.
  // The largest of the files a write grows: the store, its log, its journal.
  std::uint64_t size = 0;
  for (const char* suffix : {"", "-wal", "-journal"}) {
    PathFacts st;
    if (!fs.Examine(path + suffix, true, st)) size = std::max(size, st.size);
  }
  const std::optional<std::uint64_t> limit = fs.FileSizeLimit();
  const bool overLimit = limit && size + needed > *limit;
  const std::string folder = TPath(path.c_str()).GetDirectory();
  std::uint64_t free = 0;
  const bool known = !fs.FreeSpace(folder, free);
  const bool unknown = !error && (primary == SQLITE_IOERR || primary == SQLITE_OK);
  const FileFault fault = error.fault;
  if (fault == FileFault::kTooLarge || (unknown && overLimit)) {
    return "the file may not grow any larger: the file-size limit of this process (ulimit -f) is "
           "reached; raise the limit and run again";
  }
  if (primary == SQLITE_FULL || fault == FileFault::kNoRoom || fault == FileFault::kQuota ||
      (unknown && known && free < needed)) {
    std::string room = "there is no room left on the disk";
    if (fault == FileFault::kQuota) room += " (the disk quota is used up)";
    // What was free when the store was first looked at tells what the write
    // met; what is free now is what the failed write left.
    if (freeAtLook) {
      room += ": writing needs about " + Size(needed) + ", and " + Size(*freeAtLook) + " were free in " +
              folder + " when the store was opened";
      if (known && free != *freeAtLook) room += " (" + Size(free) + " now)";
    } else if (known) {
      room += ": writing needs about " + Size(needed) + ", and " + Size(free) + " are free in " + folder;
    }
    return room + "; make room on the disk and run again";
  }
  if (primary == SQLITE_READONLY || primary == SQLITE_PERM || primary == SQLITE_AUTH ||
      fault == FileFault::kReadOnly || fault == FileFault::kDenied) {
    return std::string("the file refuses to be written (") +
           (error ? error.text : fs.ErrorOf(FileFault::kDenied).text) +
           "): it, its folder or its disk is read-only or not yours to write; make it writable and "
           "run again";
  }
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
    return "another program is using the file; end that program and run again";
  }
  if (primary == SQLITE_CONSTRAINT) {
    return "the file refused the change by a rule of its own (a constraint failed, not a lack of "
           "room); it is not as the store makes its files: move it away and run again";
  }
  if (primary == SQLITE_TOOBIG) return "a block is larger than any block of a profile store";
  if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
    return "the file is damaged; move it away and run again to start a new one";
  }
  if (error) {
    return std::string("the disk reported an error (") + error.text +
           "); check the disk and run again";
  }
  // The system's reason is lost: a full disk is one that fits.
  std::string unknownCause = "the disk reported an error without its reason";
  if (freeAtLook) {
    unknownCause += " (writing needs about " + Size(needed) + ", and " + Size(*freeAtLook) +
                    " were free in " + folder + " when the store was opened)";
  }
  return unknownCause + "; make room on the disk if it is full, check the disk and that the file can be "
                        "written, and run again";
}

// As above for a failed call on `db`; SQLite's system error number counts only
// for the results that come from a system call (it keeps the last one seen).
std::string WriteRefusal(FileSystem& fs, sqlite3* db, std::uint64_t needed, const std::string& path,
                         std::optional<std::uint64_t> freeAtLook = std::nullopt) {
  const int code = sqlite3_extended_errcode(db);
  const int primary = code & 0xFF;
  const bool system = primary == SQLITE_IOERR || primary == SQLITE_FULL ||
                      primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY;
  return WriteRefusal(fs, code, system ? fs.SystemError(sqlite3_system_errno(db)) : FileError{}, needed,
                      path, freeAtLook);
}

// SQLite's own defences for a database file that may come from elsewhere,
// set on every connection to a store file before it reads anything: no
// statement in the file's schema runs with more than the store's own rights
// (defensive mode; trusted_schema off), no trigger fires and no view is
// used even if one is added while the file is open, no extension is loaded,
// no other file is attached, a value longer than the largest block is
// refused rather than read into memory, pages are checked cell by cell as
// they are read, and the file is read through read() rather than mapped, so
// that a file changed or cut under the store fails a read instead of the
// process.
void Harden(sqlite3* db) {
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
  // A row is the block with its name and identifier.
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, TResourceFile::kLargestBlock + 64);
  sqlite3_exec(db, "PRAGMA cell_size_check = ON; PRAGMA mmap_size = 0", nullptr, nullptr, nullptr);
}

// One handle per store file (its identity) for every container of this
// process on that file: it carries the exclusive advisory lock and the
// reads of the file's header. While the file is open SQLite keeps a POSIX
// read lock on it (in write-ahead log mode for the connection's whole life:
// that lock is what stops another program from folding in and deleting the
// log under a writer). Closing any descriptor of a file drops every POSIX
// lock this process holds on it, so no container may open and close a
// descriptor of its own on a file another container here has open; the
// shared one is closed only when the last container on the file is gone.
// The one moment a descriptor of a store file may be closed while another
// is kept is right after Acquire opened the first one of this process:
// SQLite, if it has the file open already, has not read it yet and so holds
// no lock on it (the file system's opening, which keeps descriptors above
// the standard streams, relies on that). Handles are shared between file
// systems of one owner of handles (a test double and the system beneath it).
class FileHandles {
 public:
  using Key = std::pair<const FileSystem*, FileIdentity>;

  // The shared handle of the file at `path`, opened (read and write when
  // `write`, created when `create`) if this process has none yet. kNoFile
  // with `why` set when it cannot be opened.
  static FileHandle Acquire(FileSystem& fs, const std::string& path, bool write, bool create, Key& key,
                            std::string& why) {
    const std::lock_guard<std::mutex> guard(mutex_);
    PathFacts facts;
    if (!fs.Examine(path, true, facts)) {
      const auto it = handles().find({&fs.HandleOwner(), facts.identity});
      if (it != handles().end()) {
        ++it->second.users;
        key = it->first;
        return it->second.file;
      }
    }
    FileHandle file = kNoFile;
    FileError error = fs.Open(path, write ? OpenMode::kReadWrite : OpenMode::kRead, file);
    if (error.fault == FileFault::kMissing && create) {
      // Made here rather than by SQLite, so that it is private from the start.
      error = fs.Open(path, OpenMode::kCreateNew, file);
    }
    const bool opened = !error;
    if (opened) error = fs.Facts(file, facts);
    if (error) {
      why = std::string(write ? "cannot be opened for reading and writing: " : "cannot be read: ") +
            error.text;
      if (opened) fs.Close(file);
      return kNoFile;
    }
    key = {&fs.HandleOwner(), facts.identity};
    handles()[key] = Handle{file, 1, false};
    return file;
  }

  // Makes `file`, the handle of a file this process has just put in place
  // (locked already when `locked`), the file's shared handle.
  static void Adopt(FileSystem& fs, FileHandle file, bool locked, Key& key) {
    const std::lock_guard<std::mutex> guard(mutex_);
    PathFacts facts;
    fs.Facts(file, facts);
    key = {&fs.HandleOwner(), facts.identity};
    handles()[key] = Handle{file, 1, locked};
  }

  // Takes the exclusive lock for this process's container; kInUse when a
  // container here or in another process has it.
  static FileError Lock(FileSystem& fs, const Key& key) {
    const std::lock_guard<std::mutex> guard(mutex_);
    Handle& h = handles().at(key);
    if (h.locked) return fs.ErrorOf(FileFault::kInUse);
    if (FileError error = fs.Lock(h.file)) return error;
    h.locked = true;
    return {};
  }

  // Gives up one container's use (and its lock); closes the handle when it
  // was the last.
  static void Release(FileSystem& fs, const Key& key, bool locked) {
    const std::lock_guard<std::mutex> guard(mutex_);
    const auto it = handles().find(key);
    if (it == handles().end()) return;
    if (locked) {
      fs.Unlock(it->second.file);
      it->second.locked = false;
    }
    if (--it->second.users == 0) {
      fs.Close(it->second.file);
      handles().erase(it);
    }
  }

 private:
  struct Handle {
    FileHandle file;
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

std::string TPath::GetDirectory() const { return telvane::platform::ParentFolder(path_); }

// ---------------------------------------------------------------- Database

// The open SQLite connection with its prepared statements and its use of the
// file's shared handle (FileHandles), which holds the advisory lock of an
// exclusive container; while the file does not exist yet, the lock of its
// folder instead. A holding container on a missing file has no connection
// until COMMIT puts the file in place. Every file operation goes through the
// container's file system: the container's own, and SQLite's through the
// store's file layer over it (files_).
class TResourceFile::Database {
 public:
  explicit Database(FileSystem& fileSystem) : fs_(fileSystem), files_(fileSystem) {}
  ~Database() {
    // Statements first, then the connection, then the handles.
    FinalizeStatements();
    if (db() != nullptr && writable_) LeaveLog();
    connection_.reset();
    if (fd_ != kNoFile) FileHandles::Release(fs_, key_, locked_);
    ReleaseFolder();
  }

  // The exclusive lock of a file that does not exist yet: the file system's
  // lock of its folder, taken by every exclusive opener that finds the file
  // missing, and kept until the file is in place and locked itself. Each
  // container opens the folder on its own, so that two containers of this
  // process exclude each other too; closing a folder's handle drops no lock
  // on a file.
  // It covers every missing store file of the folder.
  TResourceStatus LockFolder(const std::string& folder, std::string& why) {
    FileHandle opened = kNoFile;
    if (const FileError error = fs_.OpenFolder(folder, opened)) {
      why = "cannot be created (its folder cannot be opened: " + error.text + ")";
      return rs_notOpened;
    }
    folderFd_ = opened;
    if (const FileError error = fs_.Lock(folderFd_)) {
      const bool inUse = error.fault == FileFault::kInUse;
      why = inUse ? kInUse : "cannot be locked: " + error.text;
      ReleaseFolder();
      return inUse ? rs_inUse : rs_notOpened;
    }
    return rs_ok;
  }

  // Opens and checks the file. On failure returns the status and sets `why`;
  // the file is then exactly as it was (a missing file may have been created
  // empty by an exclusive opener). A holding container (`hold`) neither
  // creates nor sets up the file: a missing one is left to COMMIT, an
  // existing one is only read until then.
  TResourceStatus Open(const std::string& path, bool readOnly, bool exclusive, bool mayCreate,
                       bool hold, std::string& why) {
    path_ = path;
    // SQLite keeps its journal and log beside the file a link in the path's
    // place points at: the side files are judged there.
    sides_ = DatabasePath(files_.VfsName(), path);
    std::uint64_t free = 0;
    if (!fs_.FreeSpace(TPath(path.c_str()).GetDirectory(), free)) freeAtLook_ = free;
    // A read-only container may hold the lock too (a look at the store that
    // must not meet another program's changes); its descriptor stays read-only.
    const bool lock = exclusive;
    exclusive_ = lock;
    if (hold && mayCreate) return rs_ok;  // nothing to open before COMMIT
    PathFacts existing;
    const bool hasContent = !fs_.Examine(path, true, existing) && existing.size > 0;
    // A missing file is made here, private, before SQLite opens it.
    const bool create = mayCreate && !readOnly;
    fd_ = FileHandles::Acquire(fs_, path, !readOnly && (lock || create), create, key_, why);
    if (fd_ == kNoFile) return rs_notOpened;
    if (lock) {
      // Locked before SQLite reads anything, so that two exclusive openers
      // never both get past the checks.
      if (const FileError error = FileHandles::Lock(fs_, key_)) {
        const bool inUse = error.fault == FileFault::kInUse;
        why = inUse ? kInUse : "cannot be locked: " + error.text;
        return inUse ? rs_inUse : rs_notOpened;
      }
      locked_ = true;
      ReleaseFolder();  // the file exists and is locked itself now
    }
    if (hasContent && !HeaderIsOurs(fs_, fd_, why)) return rs_notOpened;
    // Even a reader writes beside the file (the log's index; a journal it plays back).
    why = SideFileProblem(fs_, sides_);
    if (!why.empty()) return rs_notOpened;

    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (!Connect(flags, why)) return rs_notOpened;
    if (hold && Exists(sides_ + "-wal")) {
      // An older program's log lies beside the file: it is read, and left as
      // it is unless COMMIT folds it in (SQLite would fold it in at close).
      // Without such a log, the one SQLite makes to read a file in
      // write-ahead-log mode is empty and removed at close, the file untouched.
      sqlite3_db_config(db(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    if (!readOnly && sqlite3_db_readonly(db(), "main") == 1) {
      why = "cannot be opened for reading and writing (it is read-only)";
      return rs_notOpened;
    }

    // Judged after SQLite's first read, which rolls back the hot journal that a
    // creation (or a commit) cut short leaves behind: such a file is empty, or
    // as before that commit, again only then.
    std::int64_t pages = -1;
    const bool counted = QueryInt("PRAGMA page_count", pages);
    if (!counted && sqlite3_extended_errcode(db()) == SQLITE_READONLY_ROLLBACK) {
      // A read-only opener cannot undo the change; reading past it would show
      // a half-written state.
      why = "holds a change that a program cut short left unfinished (its journal " + sides_ +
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
      // are still only in the log. A holding container gives it the schema
      // in its COMMIT.
      if (readOnly) {
        why = "is empty, not a profile store";
        return rs_notOpened;
      }
      if (hold) return rs_ok;
      created_ = true;
      if (!Exec("PRAGMA journal_mode = DELETE", why) || !Exec("PRAGMA synchronous = FULL", why) ||
          !CreateSchema(why) || !Configure(why)) {
        return rs_notOpened;
      }
    } else {
      // Only reads until the file is known to be ours.
      if (!Check(why)) return rs_notOpened;
      if (!readOnly && !hold && !Configure(why)) return rs_notOpened;
    }
    return Prepare(why) ? rs_ok : rs_notOpened;
  }

  // Whether there is a file open: false while a holding container waits for
  // COMMIT to make it.
  bool Connected() const { return db() != nullptr; }

  // Whether the file holds blocks to read: false while a holding container
  // has no file yet or an empty one.
  bool HasTable() const { return list_ != nullptr; }

  bool Exists(const char* name, std::uint32_t id, bool& found) {
    found = false;
    if (!HasTable()) return true;
    Bind(exists_.get(), name, id);
    const int rc = sqlite3_step(exists_.get());
    found = rc == SQLITE_ROW;
    return Done(exists_.get(), rc);
  }

  bool Get(const char* name, std::uint32_t id, TMemBlock& block) {
    if (!HasTable()) return true;
    Bind(get_.get(), name, id);
    const int rc = sqlite3_step(get_.get());
    if (rc == SQLITE_ROW) {
      const void* data = sqlite3_column_blob(get_.get(), 0);
      const int length = sqlite3_column_bytes(get_.get(), 0);
      if (length > 0) block.APPEND(data, length);
    }
    return Done(get_.get(), rc);
  }

  bool Put(const char* name, std::uint32_t id, const std::uint8_t* data, std::size_t length) {
    return PutInto(put_.get(), name, id, data, length);
  }

  bool Remove(const char* name, std::uint32_t id) {
    Bind(remove_.get(), name, id);
    return Done(remove_.get(), sqlite3_step(remove_.get()));
  }

  bool List(std::vector<TResourceBlockInfo>& blocks) {
    if (!HasTable()) return true;
    int rc;
    while ((rc = sqlite3_step(list_.get())) == SQLITE_ROW) {
      TResourceBlockInfo info;
      const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(list_.get(), 0));
      info.name = name ? name : "";
      info.id = static_cast<std::uint32_t>(sqlite3_column_int64(list_.get(), 1));
      info.length = sqlite3_column_int(list_.get(), 2);
      blocks.push_back(std::move(info));
    }
    return Done(list_.get(), rc);
  }

  std::string Error() const { return db() ? sqlite3_errmsg(db()) : "no file"; }
  // A failed write of about `needed` bytes: SQLite's text, then its cause.
  std::string WriteError(std::uint64_t needed) const {
    return db() ? std::string(sqlite3_errmsg(db())) + ": " + WriteRefusal(fs_, db(), needed, path_, freeAtLook_)
                : "no file";
  }

  // The highest identifier under which the file stores a block other than
  // the one named; nullopt when there is none.
  bool Highest(const char* exceptName, std::uint32_t exceptId, std::optional<std::uint32_t>& highest) {
    highest.reset();
    if (!HasTable()) return true;
    SqliteStatement stmt;
    if (PrepareStatement(db(), "SELECT max(id) FROM block WHERE NOT (name = ?1 AND id = ?2)", stmt) !=
        SQLITE_OK) {
      return false;
    }
    Bind(stmt.get(), exceptName, exceptId);
    const int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW && sqlite3_column_type(stmt.get(), 0) != SQLITE_NULL) {
      highest = static_cast<std::uint32_t>(sqlite3_column_int64(stmt.get(), 0));
    }
    return rc == SQLITE_ROW;
  }

  // Writes the held changes to the file in one step; each entry is freed as
  // soon as it is written. False with `why` when the file is as before.
  bool Commit(Held& held, std::string& why) {
    // The journal or the new file would be made or read by name beside it.
    why = SideFileProblem(fs_, sides_);
    if (!why.empty()) return false;
    return db() == nullptr ? CommitNew(held, why) : CommitInPlace(held, why);
  }

  // After a COMMIT that put a new file in place: opens it for the reads and
  // commits that follow.
  bool Reopen(std::string& why) {
    why = SideFileProblem(fs_, sides_);
    if (!why.empty() || !Connect(SQLITE_OPEN_READWRITE, why)) {
      why = "was written, but " + why;
      return false;
    }
    return Prepare(why);
  }

  // Folds the write-ahead log into the file, removes it and syncs what the
  // file holds (and, for a new file, its folder's entry of it), so that a
  // closed store is complete and durable on its own. Folding in needs the
  // file to itself: a reader in the middle of a read is waited for a little.
  // While another connection keeps the file open the log stays for it and is
  // synced instead; the last writer to close folds it in (SQLite does so on
  // the last close).
  void LeaveLog() {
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

 private:
  // Opens the connection to the existing file with SQLite's defences (Harden).
  bool Connect(int flags, std::string& why) {
    // Without the layer SQLite would reach the file through the system's own
    // calls, past the file system the container was given.
    if (files_.VfsName() == nullptr) {
      why = "cannot be opened: SQLite's files could not be routed through the store's file layer";
      return false;
    }
    if (OpenConnection(path_.c_str(), connection_, flags | SQLITE_OPEN_NOMUTEX, files_.VfsName()) !=
        SQLITE_OK) {
      why = std::string("cannot be opened: ") + (db() ? sqlite3_errmsg(db()) : "out of memory");
      return false;
    }
    sqlite3_extended_result_codes(db(), 1);
    Harden(db());
    sqlite3_busy_timeout(db(), kBusyTimeoutMs);
    return true;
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
  // (LeaveLog). A holding container never switches to the log: its one
  // commit goes through the rollback journal.
  bool Configure(std::string& why) {
    if (!Exec("PRAGMA journal_mode = WAL", why) || !Exec("PRAGMA synchronous = NORMAL", why)) {
      return false;
    }
    writable_ = true;
    return true;
  }

  // The held changes into the existing file, in place, as one transaction
  // through the rollback journal at full sync: the file keeps its inode, and
  // with it its permissions, owner and hard links. A failure or a kill at any
  // point leaves the file as before (a kill leaves the journal, which the next
  // opener plays back).
  bool CommitInPlace(Held& held, std::string& why) {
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
    const bool hadTable = HasTable();
    // The journal copies at most the whole file; the held blocks come on top.
    PathFacts st;
    std::uint64_t needed = !fs_.Facts(fd_, st) ? st.size : 0;
    if (!hadTable && st.size == 0) {
      // An empty file (a placeholder made by hand) holds no data and so no
      // mode worth keeping: the store made in it is private, as a new one is.
      if (const FileError error = fs_.MakePrivate(fd_)) {
        why = "cannot be made private to you (" + error.text + "); nothing was written";
        return false;
      }
    }
    for (const auto& [key, bytes] : held) needed += bytes ? bytes->size() + key.first.size() + 16 : 0;
    bool ok = sqlite3_exec(db(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (ok && hadTable) {
      // Checked again under the write lock: another program may have changed
      // the schema since the file was opened.
      const std::string foreign = ForeignSchema();
      if (!foreign.empty()) {
        sqlite3_exec(db(), "ROLLBACK", nullptr, nullptr, nullptr);
        why = foreign.substr(0, foreign.find(kMoveAside)) +
              " now (another program changed it while the changes were held); nothing was written";
        return false;
      }
    }
    if (ok && !hadTable) {
      ok = sqlite3_exec(db(), Schema().c_str(), nullptr, nullptr, nullptr) == SQLITE_OK && Prepare(why);
    }
    for (auto it = held.begin(); ok && it != held.end(); it = held.erase(it)) {
      const char* name = it->first.first.c_str();
      const std::uint32_t id = it->first.second;
      ok = it->second ? Put(name, id, it->second->data(), it->second->size()) : Remove(name, id);
    }
    ok = ok && sqlite3_exec(db(), "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) {
      why = CommitFailure(fs_, db(), needed, path_, freeAtLook_);
      sqlite3_exec(db(), "ROLLBACK", nullptr, nullptr, nullptr);
      // Where the rollback could not write either, its journal is left: the
      // next program to open the file for writing plays it back.
      if (Exists(sides_ + "-journal")) {
        why += "; keep " + sides_ + "-journal beside it: the next opening restores the file from it";
      }
      if (!hadTable) FinalizeStatements();  // prepared on the schema rolled back
      return false;
    }
    // The journal's removal is what commits: it is made durable with the folder.
    SyncFolder(TPath(path_.c_str()).GetDirectory());
    return true;
  }

  // The held changes as a new file, complete before it appears: built as an
  // SQLite database in memory (SQLite's memdb), written out in one piece to a
  // file without a name in the target's folder, synced, and only then linked
  // under the target's name. linkat never replaces: a file that appeared at
  // the path meanwhile stays as it is and the commit fails. A kill at any
  // moment leaves no file or the complete one.
  bool CommitNew(Held& held, std::string& why) {
    SqliteConnection connection;
    SqliteStatement putStatement;  // declared after connection: finalized before it is closed
    // The journal of the building database is off: a failure discards it whole.
    bool ok = OpenConnection("new", connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "memdb") ==
                  SQLITE_OK &&
              sqlite3_exec(connection.get(), "PRAGMA journal_mode = OFF; BEGIN", nullptr, nullptr,
                           nullptr) == SQLITE_OK &&
              sqlite3_exec(connection.get(), Schema().c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
              PrepareStatement(connection.get(), kPutSql, putStatement) == SQLITE_OK;
    sqlite3* const memory = connection.get();
    sqlite3_stmt* const put = putStatement.get();
    std::size_t freed = 0;
    for (auto it = held.begin(); ok && it != held.end(); it = held.erase(it)) {
      if (it->second) {
        ok = PutInto(put, it->first.first.c_str(), it->first.second, it->second->data(),
                     it->second->size());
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
      why = std::string("cannot be built in memory: ") +
            (memory ? sqlite3_errmsg(memory) : "out of memory");
      ok = false;
    } else {
      ok = PlaceNewFile(image, static_cast<std::size_t>(size), why);
    }
    return ok;
  }

  // Writes `image` to a new file in the target's folder and links it under
  // the target's name; the file keeps the exclusive lock from before it has
  // a name, so that no opener ever finds it unlocked. Where the file system
  // has no files without a name, a named temporary beside the target is
  // used (a kill can leave that one behind, never a partial target).
  bool PlaceNewFile(const unsigned char* image, std::size_t size, std::string& why) {
    const std::string folder = TPath(path_.c_str()).GetDirectory();
    const std::string name(telvane::platform::LastPathName(path_));
    FileHandle dir = folderFd_;
    if (dir == kNoFile) {
      if (const FileError error = fs_.OpenFolder(folder, dir)) {
        why = "its folder cannot be opened: " + error.text;
        return false;
      }
    }
    FileHandle file = kNoFile;
    std::string temp;
    const auto fail = [&](const std::string& what) {
      why = what;
      if (file != kNoFile) fs_.Close(file);
      if (!temp.empty()) fs_.RemoveIn(dir, temp);
      if (dir != folderFd_) fs_.Close(dir);
      return false;
    };
    if (const FileError error = fs_.NewUnnamed(dir, name, file, temp)) {
      file = kNoFile;
      temp.clear();
      return fail("cannot be created: " + WriteRefusal(fs_, 0, error, size, path_, freeAtLook_));
    }
    if (exclusive_) {
      if (const FileError error = fs_.Lock(file)) return fail("cannot be locked: " + error.text);
    }
    if (const FileError error = fs_.WriteAt(file, 0, image, size)) {
      return fail("cannot be written, so nothing was created: " + WriteRefusal(fs_, 0, error, size, path_, freeAtLook_));
    }
    if (const FileError error = fs_.Sync(file)) {
      return fail("cannot be written, so nothing was created: " + WriteRefusal(fs_, 0, error, size, path_, freeAtLook_));
    }
    bool temporaryKept = false;
    if (const FileError error = fs_.GiveName(dir, file, temp, name, temporaryKept)) {
      if (!temporaryKept) temp.clear();
      return fail(error.fault == FileFault::kExists
                      ? std::string("appeared while the changes were held (another program made "
                                    "it); it was left as it is and nothing was written: move it "
                                    "away, or end that program, and run again")
                      : "cannot be created: " + WriteRefusal(fs_, 0, error, size, path_, freeAtLook_));
    }
    if (temporaryKept) fs_.RemoveIn(dir, temp);
    temp.clear();
    if (const FileError error = fs_.SyncFolder(dir)) {
      // Not known to be durable: taken back, so that a failed commit leaves no file.
      PathFacts ours, there;
      if (!fs_.Facts(file, ours) && !fs_.ExamineIn(dir, name, there) && ours.identity == there.identity) {
        fs_.RemoveIn(dir, name);
      }
      return fail("cannot be created, as its folder cannot be synced: " +
                  WriteRefusal(fs_, 0, error, size, path_, freeAtLook_));
    }
    if (dir != folderFd_) fs_.Close(dir);
    FileHandles::Adopt(fs_, file, exclusive_, key_);
    fd_ = file;
    locked_ = exclusive_;
    ReleaseFolder();  // the file is in place and locked itself
    return true;
  }

  // What a failed commit tells the person: the cause and what to do.
  static std::string CommitFailure(FileSystem& fs, sqlite3* db, std::uint64_t needed, const std::string& path,
                                   std::optional<std::uint64_t> freeAtLook) {
    return std::string("cannot write the changes (") + sqlite3_errmsg(db) +
           "); the file is as it was before: " + WriteRefusal(fs, db, needed, path, freeAtLook);
  }

  // The held blocks are small allocations, which the C library keeps for
  // reuse when freed rather than giving them back; the database being built
  // is one large one that cannot reuse them. Handing the freed pages back now
  // and then keeps the two from adding up.
  static constexpr std::size_t kTrimEvery = 1 << 20;
  static void ReturnFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
  }

  void ReleaseFolder() {
    if (folderFd_ != kNoFile) fs_.Close(folderFd_);  // drops the folder's lock
    folderFd_ = kNoFile;
  }

  void FinalizeStatements() {
    for (SqliteStatement* s : {&exists_, &get_, &put_, &remove_, &list_}) s->reset();
  }

  // Syncs the file at `path` to the disk; one that is not there (a log
  // already gone) is skipped. Closing this handle drops no lock: SQLite locks
  // the file and the log's index, never the log.
  void SyncFile(const std::string& path) {
    FileHandle file = kNoFile;
    if (fs_.Open(path, OpenMode::kRead, file)) return;
    fs_.Sync(file);
    fs_.Close(file);
  }

  // Syncs the folder's entries (a file made or removed in it) to the disk.
  void SyncFolder(const std::string& folder) {
    FileHandle dir = kNoFile;
    if (fs_.OpenFolder(folder, dir)) return;
    fs_.SyncFolder(dir);
    fs_.Close(dir);
  }

  // Whether there is anything at `path` (following a link).
  bool Exists(const std::string& path) {
    PathFacts facts;
    return !fs_.Examine(path, true, facts);
  }

  bool CreateSchema(std::string& why) {
    // One transaction: the file is either empty or complete.
    return Exec(("BEGIN IMMEDIATE;" + Schema() + "COMMIT;").c_str(), why);
  }

  bool Check(std::string& why) {
    std::int64_t appId = 0;
    if (!QueryInt("PRAGMA application_id", appId)) {
      why = std::string("is not a profile store (") + sqlite3_errmsg(db()) + ")" + kMoveAside;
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
    const std::string foreign = ForeignSchema();
    if (foreign.empty()) return true;
    why = foreign;
    return false;
  }

  // Why the file's schema is not exactly the store's own, as the text after
  // the path; empty when it is: the table "block" as kTableSql declares it,
  // the index SQLite keeps for its primary key, and at most the tables SQLite
  // makes for itself. Anything else (a trigger that would run on the store's
  // writes, a view, another table, index or column) is another program's
  // file, which the store neither reads as its own nor writes into.
  std::string ForeignSchema() {
    SqliteStatement statement;
    if (PrepareStatement(db(), "SELECT type, name, tbl_name, sql FROM sqlite_schema", statement) !=
        SQLITE_OK) {
      return std::string("is not a profile store (") + sqlite3_errmsg(db()) + ")" + kMoveAside;
    }
    sqlite3_stmt* const list = statement.get();
    const auto text = [&](int column) {
      const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(list, column));
      return std::string(value ? value : "");
    };
    bool table = false;
    std::string foreign;
    int rc;
    while ((rc = sqlite3_step(list)) == SQLITE_ROW) {
      const std::string type = text(0), name = text(1), owner = text(2);
      if (type == "table" && name == "block") {
        table = true;
        if (Condensed(text(3)) != Condensed(kTableSql) && foreign.empty()) {
          foreign = "its table \"block\" is not the store's own (" + TableDifference() + ")";
        }
        continue;
      }
      if (type == "index" && name == "sqlite_autoindex_block_1" && owner == "block" &&
          sqlite3_column_type(list, 3) == SQLITE_NULL) {
        continue;
      }
      if (type == "table" && std::find(std::begin(kSqliteTables), std::end(kSqliteTables), name) !=
                                 std::end(kSqliteTables)) {
        continue;
      }
      if (foreign.empty()) {
        const bool vowel = !type.empty() && std::strchr("aeiou", type[0]) != nullptr;
        foreign = std::string("it holds ") + (vowel ? "an " : "a ") + type + " \"" + name + "\"";
        if (owner != name) foreign += " on \"" + owner + "\"";
      }
    }
    statement.reset();  // its error, if any, is the connection's then
    if (rc != SQLITE_DONE) {
      return std::string("is not a profile store (") + sqlite3_errmsg(db()) + ")" + kMoveAside;
    }
    if (!table) return std::string("is damaged: the table \"block\" is missing or incomplete") + kMoveAside;
    if (!foreign.empty()) return "is not a profile store: " + foreign + kMoveAside;
    return {};
  }

  // How the file's table "block" differs from the store's: the columns it
  // has beyond name, id and data (or lacks of them), else its statement.
  std::string TableDifference() {
    SqliteStatement columns;
    std::string extra, missing = " name id data ";
    if (PrepareStatement(db(), "SELECT name FROM pragma_table_xinfo('block')", columns) == SQLITE_OK) {
      while (sqlite3_step(columns.get()) == SQLITE_ROW) {
        const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), 0));
        const std::string column = value ? value : "";
        const auto at = missing.find(" " + column + " ");
        if (at != std::string::npos && !column.empty()) {
          missing.erase(at, column.size() + 1);
        } else {
          extra += (extra.empty() ? "\"" : ", \"") + column + "\"";
        }
      }
    }
    if (!extra.empty()) return "it has the column " + extra + " as well";
    if (missing != " ") return "it lacks a column of the store's:" + missing.substr(0, missing.size() - 1);
    return "it is declared as " + QueryText("SELECT sql FROM sqlite_schema WHERE name = 'block'");
  }

  static constexpr const char* kPutSql =
      "INSERT INTO block(name, id, data) VALUES (?1, ?2, ?3)"
      " ON CONFLICT(name, id) DO UPDATE SET data = excluded.data";

  bool Prepare(std::string& why) {
    const std::pair<SqliteStatement*, const char*> statements[] = {
        {&exists_, "SELECT 1 FROM block WHERE name = ?1 AND id = ?2"},
        {&get_, "SELECT data FROM block WHERE name = ?1 AND id = ?2"},
        {&put_, kPutSql},
        {&remove_, "DELETE FROM block WHERE name = ?1 AND id = ?2"},
        {&list_, "SELECT name, id, length(data) FROM block ORDER BY name, id"},
    };
    for (const auto& [stmt, sql] : statements) {
      if (PrepareStatement(db(), sql, *stmt) != SQLITE_OK) {
        why = std::string("cannot be read: ") + sqlite3_errmsg(db());
        FinalizeStatements();
        return false;
      }
    }
    return true;
  }

  // About what setting up a file writes: a few pages and their journal.
  static constexpr std::uint64_t kSetUpBytes = 64 * 1024;

  bool Exec(const char* sql, std::string& why) {
    char* message = nullptr;
    if (sqlite3_exec(db(), sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    why = std::string("cannot be set up (") + (message ? message : sqlite3_errmsg(db())) +
          "): " + WriteRefusal(fs_, db(), kSetUpBytes, path_, freeAtLook_);
    sqlite3_free(message);
    sqlite3_exec(db(), "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }

  bool QueryInt(const char* sql, std::int64_t& value) {
    SqliteStatement stmt;
    if (PrepareStatement(db(), sql, stmt) != SQLITE_OK || sqlite3_step(stmt.get()) != SQLITE_ROW) return false;
    value = sqlite3_column_int64(stmt.get(), 0);
    return true;
  }

  std::string QueryText(const char* sql) {
    SqliteStatement stmt;
    if (PrepareStatement(db(), sql, stmt) != SQLITE_OK || sqlite3_step(stmt.get()) != SQLITE_ROW) return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
    return text ? text : "";
  }

  static void Bind(sqlite3_stmt* stmt, const char* name, std::uint32_t id) {
    sqlite3_bind_text(stmt, 1, name, -1, SQLITE_STATIC);
    sqlite3_bind_int64(stmt, 2, static_cast<sqlite3_int64>(id));
  }

  static bool PutInto(sqlite3_stmt* put, const char* name, std::uint32_t id,
                      const std::uint8_t* data, std::size_t length) {
    Bind(put, name, id);
    // A null pointer would bind NULL; an empty block is a zero-length blob.
    static const std::uint8_t kNothing = 0;
    sqlite3_bind_blob(put, 3, length > 0 ? data : &kNothing, static_cast<int>(length),
                      SQLITE_STATIC);
    return Done(put, sqlite3_step(put));
  }

  // Ends one use of a statement; true when it ran to completion.
  static bool Done(sqlite3_stmt* stmt, int rc) {
    const bool ok = rc == SQLITE_DONE || rc == SQLITE_ROW;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return ok;
  }

  sqlite3* db() const { return connection_.get(); }

  FileSystem& fs_;
  DatabaseFiles files_;  // before the connection, which must close first
  SqliteConnection connection_;
  bool writable_ = false;     // opened for writing and set up: the log is ours to fold in
  FileHandle fd_ = kNoFile;   // the file's shared handle, when this container uses it
  FileHandle folderFd_ = kNoFile;  // the folder, locked while the file of an exclusive container is missing
  bool exclusive_ = false; // an exclusive container that may write
  bool locked_ = false;    // this container holds the exclusive lock
  bool created_ = false;   // the file was new or empty and got the schema here
  std::string path_;
  std::optional<std::uint64_t> freeAtLook_;  // free on its disk when the file was opened
  std::string sides_;  // the file SQLite names its journal and log after (links followed)
  FileHandles::Key key_{};
  SqliteStatement exists_;
  SqliteStatement get_;
  SqliteStatement put_;
  SqliteStatement remove_;
  SqliteStatement list_;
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
  const bool exclusive = (flags & kExclusive) != 0;
  FileSystem& fs = telvane::platform::DefaultFileSystem();
  auto db = std::make_unique<Database>(fs);
  if ((flags & kInMemory) != 0) {
    // As a held container on a missing file before its COMMIT, which is
    // refused here: no connection, no lock, nothing examined.
    hold_ = true;
    readOnly_ = true;
    db_ = std::move(db);
    return;
  }
  std::string why;
  PathFacts st;
  bool exists = !fs.Examine(path_, true, st);
  if (!exists && exclusive && mode != fo_open) {
    // A file that does not exist has nothing to lock yet: its folder is
    // locked instead, so that a second exclusive opener is refused also
    // before the first one has made the file.
    const TResourceStatus locked = db->LockFolder(TPath(path_.c_str()).GetDirectory(), why);
    if (locked != rs_ok) {
      Fail(locked, why);
      return;
    }
    // Another container may have put the file in place and ended meanwhile.
    exists = !fs.Examine(path_, true, st);
  }
  existed_ = exists;
  if (!exists && (readOnly || mode == fo_open)) {
    Fail(rs_notOpened, "does not exist");
    return;
  }
  if (exists && mode == fo_create) {
    Fail(rs_notOpened, "already exists");
    return;
  }
  if (exists && st.kind != PathKind::kFile) {
    Fail(rs_notOpened, "is not a file");
    return;
  }
  hold_ = (flags & kHoldChanges) != 0;
  const TResourceStatus status = db->Open(path_, readOnly, exclusive, !exists, hold_, why);
  if (status != rs_ok) {
    Fail(status, why);
    return;
  }
  db_ = std::move(db);
  readOnly_ = readOnly;
}

// Without kHoldChanges every write is committed when its call returns and
// closing folds the log into the file, syncs it and releases the connection
// and the lock. With it, whatever is still held is dropped: the file stays as
// the last COMMIT left it.
TResourceFile::~TResourceFile() = default;

TBoolean TResourceFile::COMMIT() {
  if (!db_ || status_ != rs_ok) return False;
  if (!hold_) return True;
  if (readOnly_) {
    held_.clear();
    Fail(rs_failed, "cannot be written: opened read-only, so nothing was written");
    return False;
  }
  const bool placesNewFile = !db_->Connected();
  std::string why;
  const bool ok = db_->Commit(held_, why);
  held_.clear();  // what a failed commit left is dropped: the container is failed
  if (!ok) {
    Fail(rs_failed, why);
    return False;
  }
  // The changes are in the file; a new file is opened for what follows.
  if (placesNewFile && !db_->Reopen(why)) Fail(rs_failed, why);
  return True;
}

TBoolean TResourceFile::IsOpen() const { return db_ ? True : False; }

void TResourceFile::Fail(TResourceStatus status, const std::string& what) {
  if (status_ != rs_ok) return;  // the first failure is the one reported
  status_ = status;
  statusText_ = path_ + ": " + what;
}

const std::optional<std::vector<std::uint8_t>>* TResourceFile::FindHeld(const char* name,
                                                                        std::uint32_t id) const {
  if (!hold_) return nullptr;
  const auto it = held_.find({name, id});
  return it == held_.end() ? nullptr : &it->second;
}

TBoolean TResourceFile::RESOURCEEXISTS(const char* name, std::uint32_t id) {
  if (!db_ || name == nullptr) return False;
  if (const auto* held = FindHeld(name, id)) return held->has_value() ? True : False;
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
  if (const auto* held = FindHeld(name, id)) {
    if (*held && !(*held)->empty()) {
      block.APPEND((*held)->data(), static_cast<std::int32_t>((*held)->size()));
    }
    return True;
  }
  if (!db_->Get(name, id, block)) {
    block.SETMEMLENGTH(0);
    Fail(rs_failed, "cannot read block \"" + std::string(name) + "\" " + std::to_string(id) +
                        ": " + db_->Error());
    return False;
  }
  return True;
}

TBoolean TResourceFile::Write(const TMemBlock& block, const char* name, std::uint32_t id,
                              TMemBlock* taken) {
  if (!db_ || name == nullptr || status_ != rs_ok) return False;
  if (readOnly_ && !hold_) {
    Fail(rs_failed, "cannot write block \"" + std::string(name) + "\": opened read-only");
    return False;
  }
  const std::uint8_t* data = block.GetData();
  const auto length = static_cast<std::size_t>(block.GETMEMLENGTH());
  if (hold_) {
    auto& held = held_[{name, id}];
    if (taken != nullptr) {
      held = taken->TakeBytes();  // the caller's bytes, without a copy
    } else if (held) {
      held->assign(data, data + length);  // reuses the room of the earlier content
    } else {
      held.emplace(data, data + length);
    }
    return True;
  }
  if (!db_->Put(name, id, data, length)) {
    Fail(rs_failed, "cannot write block \"" + std::string(name) + "\" " + std::to_string(id) +
                        ": " + db_->WriteError(length + 4096));
    return False;
  }
  return True;
}

TBoolean TResourceFile::SETRESOURCEBLOCK(const TMemBlock& block, const char* name,
                                         std::uint32_t id) {
  return Write(block, name, id);
}

TBoolean TResourceFile::GETRESOURCEBLOCKFOREDIT(TMemBlock& block, const char* name, std::uint32_t id) {
  if (hold_ && db_ && name != nullptr) {
    const auto it = held_.find({name, id});
    if (it != held_.end() && it->second) {
      block.GiveBytes(std::move(*it->second));
      it->second->clear();
      return True;
    }
  }
  return GETRESOURCEBLOCK(block, name, id);
}

TBoolean TResourceFile::SETRESOURCEBLOCK(TMemBlock&& block, const char* name, std::uint32_t id) {
  return Write(block, name, id, &block);
}

TBoolean TResourceFile::ADDRESOURCEBLOCK(const TMemBlock& block, const char* name,
                                         std::uint32_t id, TCompressionType /*compression*/) {
  return Write(block, name, id);
}

TBoolean TResourceFile::REMOVERESOURCEBLOCK(const char* name, std::uint32_t id) {
  if (!db_ || name == nullptr || status_ != rs_ok) return False;
  if (readOnly_ && !hold_) {
    Fail(rs_failed, "cannot remove block \"" + std::string(name) + "\": opened read-only");
    return False;
  }
  if (hold_) {
    // A removal is held only where the file may hold the block.
    if (db_->HasTable()) {
      held_[{name, id}].reset();
    } else {
      held_.erase({name, id});
    }
    return True;
  }
  if (!db_->Remove(name, id)) {
    Fail(rs_failed, "cannot remove block \"" + std::string(name) + "\" " + std::to_string(id) +
                        ": " + db_->WriteError(4096));
    return False;
  }
  return True;
}

TBoolean TResourceFile::HighestIdentifier(std::optional<std::uint32_t>& highest,
                                          const char* exceptName, std::uint32_t exceptId) {
  highest.reset();
  if (!db_ || exceptName == nullptr) return False;
  if (!db_->Highest(exceptName, exceptId, highest)) {
    Fail(rs_failed, "cannot read the identifiers of the blocks: " + db_->Error());
    return False;
  }
  for (const auto& [key, bytes] : held_) {
    if (bytes && !(key.first == exceptName && key.second == exceptId)) {
      highest = std::max(highest.value_or(0), key.second);
    }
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
  if (!hold_ || held_.empty()) return True;
  // The file's blocks with the held changes laid over them, in the same order.
  std::map<std::pair<std::string, std::uint32_t>, std::int32_t> lengths;
  for (TResourceBlockInfo& info : blocks) lengths.emplace(std::pair{std::move(info.name), info.id}, info.length);
  for (const auto& [key, held] : held_) {
    if (held) {
      lengths[key] = static_cast<std::int32_t>(held->size());
    } else {
      lengths.erase(key);
    }
  }
  blocks.clear();
  blocks.reserve(lengths.size());
  for (auto& [key, length] : lengths) blocks.push_back({key.first, key.second, length});
  return True;
}
