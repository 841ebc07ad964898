// TMemBlock, TPath and TResourceFile over an SQLite 3 database file.
#include "store/blockfile.h"

#include <sqlite3.h>

#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

#include "store/sqlite_handles.h"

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
// The permissions of every file the store creates: the store and, since
// SQLite gives its journal, log and log index the mode of the store file, the
// files beside it. Set with fchmod after creation, so that no umask widens or
// narrows them.
constexpr mode_t kNewFileMode = 0600;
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

// Opens as openat does, with close-on-exec, never as descriptor 0, 1 or 2.
// Those are the standard streams: in a program started with one of them
// closed, a file opened there would take the program's own output (a message
// on stderr) into it. As SQLite's own file layer does, each free standard
// slot is first taken by /dev/null, which stays there; the probe that finds
// the slots taken is closed again, which drops no lock, as it is no
// descriptor of a store file. Only where /dev/null cannot be opened is a file
// that came out low moved up and its low descriptor closed, a moment after
// it was opened (see FileHandles for why that is the one safe moment).
int OpenAboveStandardStreams(int dirFd, const char* path, int flags, mode_t mode) {
  for (;;) {
    const int probe = open("/dev/null", O_RDWR);  // inherited, as a standard stream is
    if (probe < 0) break;
    if (probe > 2) {
      close(probe);
      break;
    }
  }
  int fd = openat(dirFd, path, flags | O_CLOEXEC, mode);
  if (fd >= 0 && fd <= 2) {
    const int high = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int error = errno;
    close(fd);
    errno = error;
    fd = high;
  }
  return fd;
}

// Why one of the files SQLite keeps beside the store (its rollback journal,
// its write-ahead log, the log's index) cannot be used; empty when each is
// missing or a regular file of this user with no other name. SQLite opens
// them by name and writes into whatever it finds there: through a symbolic
// link or a second name it would overwrite another file, a named pipe or a
// folder would stall or fail it halfway, and another user's file could be
// made to feed it a journal to play back into the store.
std::string SideFileProblem(const std::string& path) {
  for (const char* suffix : kSideFiles) {
    const std::string side = path + suffix;
    struct stat st {};
    if (lstat(side.c_str(), &st) != 0) {
      if (errno == ENOENT) continue;
      return "cannot be used: the file beside it " + side + " cannot be examined (" +
             std::strerror(errno) + "); nothing was written";
    }
    const char* what = S_ISLNK(st.st_mode)    ? "is a symbolic link"
                       : S_ISDIR(st.st_mode)  ? "is a folder"
                       : S_ISFIFO(st.st_mode) ? "is a named pipe"
                       : !S_ISREG(st.st_mode) ? "is not a regular file"
                       : st.st_nlink != 1     ? "has another name as well (a hard link)"
                       : st.st_uid != geteuid() ? "belongs to another user"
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
// (0 for a system call of the store's own), `error` the system's error number
// (0 when none is known), `needed` about how many bytes the write needed on
// the disk of `path`.
std::string WriteRefusal(int code, int error, std::uint64_t needed, const std::string& path) {
  const int primary = code & 0xFF;
  // SQLite does not always keep the system's reason of a failed write or
  // sync: where it is unknown, the file-size limit and the free space tell.
  // The largest of the files a write grows: the store, its log, its journal.
  std::uint64_t size = 0;
  for (const char* suffix : {"", "-wal", "-journal"}) {
    struct stat st {};
    if (stat((path + suffix).c_str(), &st) == 0) size = std::max(size, static_cast<std::uint64_t>(st.st_size));
  }
  rlimit limit {};
  const bool overLimit = getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
                         size + needed > limit.rlim_cur;
  struct statvfs fs {};
  const std::string folder = TPath(path.c_str()).GetDirectory();
  const bool known = statvfs(folder.c_str(), &fs) == 0;
  const std::uint64_t free = known ? static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize : 0;
  const bool unknown = error == 0 && (primary == SQLITE_IOERR || primary == SQLITE_OK);
  if (error == EFBIG || (unknown && overLimit)) {
    return "the file may not grow any larger: the file-size limit of this process (ulimit -f) is "
           "reached; raise the limit and run again";
  }
  if (primary == SQLITE_FULL || error == ENOSPC || error == EDQUOT || (unknown && known && free < needed)) {
    std::string room = "there is no room left on the disk";
    if (error == EDQUOT) room += " (the disk quota is used up)";
    if (known) {
      room += ": writing needs about " + Size(needed) + ", and " + Size(free) + " are free in " + folder;
    }
    return room + "; make room on the disk and run again";
  }
  if (primary == SQLITE_READONLY || primary == SQLITE_PERM || primary == SQLITE_AUTH ||
      error == EROFS || error == EACCES || error == EPERM) {
    return std::string("the file refuses to be written (") +
           std::strerror(error != 0 ? error : EACCES) +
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
  if (error != 0) {
    return std::string("the disk reported an error (") + std::strerror(error) +
           "); check the disk and run again";
  }
  return "the disk reported an error; make room on the disk if it is full, check that the file can "
         "be written, and run again";
}

// As above for a failed call on `db`; SQLite's system error number counts only
// for the results that come from a system call (it keeps the last one seen).
std::string WriteRefusal(sqlite3* db, std::uint64_t needed, const std::string& path) {
  const int code = sqlite3_extended_errcode(db);
  const int primary = code & 0xFF;
  const bool system = primary == SQLITE_IOERR || primary == SQLITE_FULL ||
                      primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY;
  return WriteRefusal(code, system ? sqlite3_system_errno(db) : 0, needed, path);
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

// One descriptor per store file (device and inode) for every container of
// this process on that file: it carries the exclusive advisory lock and the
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
// no lock on it (OpenAboveStandardStreams relies on that).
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
    const int how = write ? O_RDWR : O_RDONLY;
    int fd = OpenAboveStandardStreams(AT_FDCWD, path.c_str(), how, 0);
    if (fd < 0 && errno == ENOENT && create) {
      // Made here rather than by SQLite, so that it is private from the start.
      fd = OpenAboveStandardStreams(AT_FDCWD, path.c_str(), how | O_CREAT | O_EXCL, kNewFileMode);
      if (fd >= 0) fchmod(fd, kNewFileMode);
    }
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

  // Makes `fd`, the descriptor of a file this process has just put in
  // place (locked already when `locked`), the file's shared descriptor.
  static void Adopt(int fd, bool locked, Key& key) {
    const std::lock_guard<std::mutex> guard(mutex_);
    struct stat st {};
    fstat(fd, &st);
    key = {st.st_dev, st.st_ino};
    handles()[key] = Handle{fd, 1, locked};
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
// exclusive container; while the file does not exist yet, the lock of its
// folder instead. A holding container on a missing file has no connection
// until COMMIT puts the file in place.
class TResourceFile::Database {
 public:
  ~Database() {
    // Statements first, then the connection, then the descriptors.
    FinalizeStatements();
    if (db() != nullptr && writable_) LeaveLog();
    connection_.reset();
    if (fd_ >= 0) FileHandles::Release(key_, locked_);
    ReleaseFolder();
  }

  // The exclusive lock of a file that does not exist yet: an flock on its
  // folder, taken by every exclusive opener that finds the file missing, and
  // kept until the file is in place and locked itself. Each container opens
  // the folder on its own, so that two containers of this process exclude
  // each other too; closing a folder's descriptor drops no lock on a file.
  // It covers every missing store file of the folder.
  TResourceStatus LockFolder(const std::string& folder, std::string& why) {
    folderFd_ = OpenAboveStandardStreams(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (folderFd_ < 0) {
      why = "cannot be created (its folder cannot be opened: " + std::string(std::strerror(errno)) + ")";
      return rs_notOpened;
    }
    if (flock(folderFd_, LOCK_EX | LOCK_NB) != 0) {
      const bool inUse = errno == EWOULDBLOCK;
      why = inUse ? kInUse : std::string("cannot be locked: ") + std::strerror(errno);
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
    // A read-only container may hold the lock too (a look at the store that
    // must not meet another program's changes); its descriptor stays read-only.
    const bool lock = exclusive;
    exclusive_ = lock;
    if (hold && mayCreate) return rs_ok;  // nothing to open before COMMIT
    struct stat existing {};
    const bool hasContent = stat(path.c_str(), &existing) == 0 && existing.st_size > 0;
    // A missing file is made here, private (kNewFileMode), before SQLite opens it.
    const bool create = mayCreate && !readOnly;
    fd_ = FileHandles::Acquire(path, !readOnly && (lock || create), create, key_, why);
    if (fd_ < 0) return rs_notOpened;
    if (lock) {
      // Locked before SQLite reads anything, so that two exclusive openers
      // never both get past the checks.
      bool inUse = false;
      if (!FileHandles::Lock(key_, inUse)) {
        why = inUse ? kInUse : std::string("cannot be locked: ") + std::strerror(errno);
        return inUse ? rs_inUse : rs_notOpened;
      }
      locked_ = true;
      ReleaseFolder();  // the file exists and is locked itself now
    }
    if (hasContent && !HeaderIsOurs(fd_, why)) return rs_notOpened;
    // Even a reader writes beside the file (the log's index; a journal it plays back).
    why = SideFileProblem(path);
    if (!why.empty()) return rs_notOpened;

    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (!Connect(flags, why)) return rs_notOpened;
    if (hold && access((path + "-wal").c_str(), F_OK) == 0) {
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
    return db() ? std::string(sqlite3_errmsg(db())) + ": " + WriteRefusal(db(), needed, path_) : "no file";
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
    why = SideFileProblem(path_);
    if (!why.empty()) return false;
    return db() == nullptr ? CommitNew(held, why) : CommitInPlace(held, why);
  }

  // After a COMMIT that put a new file in place: opens it for the reads and
  // commits that follow.
  bool Reopen(std::string& why) {
    why = SideFileProblem(path_);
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
  // complete on its own with nothing beside it. A holding container never
  // switches to the log: its one commit goes through the rollback journal.
  // Opens the connection to the existing file with SQLite's defences (Harden).
  bool Connect(int flags, std::string& why) {
    if (OpenConnection(path_.c_str(), connection_, flags | SQLITE_OPEN_NOMUTEX) != SQLITE_OK) {
      why = std::string("cannot be opened: ") + (db() ? sqlite3_errmsg(db()) : "out of memory");
      return false;
    }
    sqlite3_extended_result_codes(db(), 1);
    Harden(db());
    sqlite3_busy_timeout(db(), kBusyTimeoutMs);
    return true;
  }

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
    struct stat st {};
    std::uint64_t needed = fstat(fd_, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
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
      why = CommitFailure(db(), needed, path_);
      sqlite3_exec(db(), "ROLLBACK", nullptr, nullptr, nullptr);
      // Where the rollback could not write either, its journal is left: the
      // next program to open the file for writing plays it back.
      if (access((path_ + "-journal").c_str(), F_OK) == 0) {
        why += "; keep " + path_ + "-journal beside it: the next opening restores the file from it";
      }
      if (!hadTable) FinalizeStatements();  // prepared on the schema rolled back
      return false;
    }
    // The journal's removal is what commits: it is made durable with the folder.
    SyncFile(TPath(path_.c_str()).GetDirectory());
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
    const std::string name = path_.substr(path_.find_last_of('/') + 1);
    const int dirFd =
        folderFd_ >= 0 ? folderFd_
                       : OpenAboveStandardStreams(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY, 0);
    const auto fail = [&](const std::string& what, int fd, const std::string& temp) {
      why = what;
      if (fd >= 0) close(fd);
      if (!temp.empty()) unlinkat(dirFd, temp.c_str(), 0);
      if (dirFd >= 0 && dirFd != folderFd_) close(dirFd);
      return false;
    };
    if (dirFd < 0) return fail(std::string("its folder cannot be opened: ") + std::strerror(errno), -1, "");

    std::string temp;
    int fd = OpenAboveStandardStreams(dirFd, ".", O_TMPFILE | O_RDWR, kNewFileMode);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
      for (int n = 0; fd < 0 && n < 100; ++n) {
        temp = name + ".new-" + std::to_string(getpid()) + "-" + std::to_string(n);
        fd = OpenAboveStandardStreams(dirFd, temp.c_str(), O_CREAT | O_EXCL | O_RDWR, kNewFileMode);
        if (fd < 0 && errno != EEXIST) break;
      }
      if (fd < 0) temp.clear();
    }
    if (fd < 0) {
      const int error = errno;
      return fail("cannot be created: " + WriteRefusal(0, error, size, path_), -1, "");
    }
    fchmod(fd, kNewFileMode);  // whatever the umask
    if (exclusive_ && flock(fd, LOCK_EX | LOCK_NB) != 0) {
      return fail(std::string("cannot be locked: ") + std::strerror(errno), fd, temp);
    }
    for (std::size_t done = 0; done < size;) {
      const ssize_t n = write(fd, image + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const int error = n < 0 ? errno : EIO;
        return fail("cannot be written, so nothing was created: " + WriteRefusal(0, error, size, path_),
                    fd, temp);
      }
      done += static_cast<std::size_t>(n);
    }
    if (fsync(fd) != 0) {
      const int error = errno;
      return fail("cannot be written, so nothing was created: " + WriteRefusal(0, error, size, path_),
                  fd, temp);
    }
    int linked;
    if (temp.empty()) {
      const std::string self = "/proc/self/fd/" + std::to_string(fd);
      linked = linkat(AT_FDCWD, self.c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW);
    } else {
      linked = linkat(dirFd, temp.c_str(), dirFd, name.c_str(), 0);
    }
    if (linked != 0) {
      const int error = errno;
      return fail(error == EEXIST
                      ? std::string("appeared while the changes were held (another program made "
                                    "it); it was left as it is and nothing was written: move it "
                                    "away, or end that program, and run again")
                      : "cannot be created: " + WriteRefusal(0, error, size, path_),
                  fd, temp);
    }
    if (!temp.empty()) unlinkat(dirFd, temp.c_str(), 0);
    if (fsync(dirFd) != 0) {
      // Not known to be durable: taken back, so that a failed commit leaves no file.
      const int error = errno;
      struct stat ours {}, there {};
      if (fstat(fd, &ours) == 0 && fstatat(dirFd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
          ours.st_dev == there.st_dev && ours.st_ino == there.st_ino) {
        unlinkat(dirFd, name.c_str(), 0);
      }
      return fail("cannot be created, as its folder cannot be synced: " +
                      WriteRefusal(0, error, size, path_),
                  fd, "");
    }
    if (dirFd != folderFd_) close(dirFd);
    FileHandles::Adopt(fd, exclusive_, key_);
    fd_ = fd;
    locked_ = exclusive_;
    ReleaseFolder();  // the file is in place and locked itself
    return true;
  }

  // What a failed commit tells the person: the cause and what to do.
  static std::string CommitFailure(sqlite3* db, std::uint64_t needed, const std::string& path) {
    return std::string("cannot write the changes (") + sqlite3_errmsg(db) +
           "); the file is as it was before: " + WriteRefusal(db, needed, path);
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
    if (folderFd_ >= 0) close(folderFd_);  // drops the folder's lock
    folderFd_ = -1;
  }

  void FinalizeStatements() {
    for (SqliteStatement* s : {&exists_, &get_, &put_, &remove_, &list_}) s->reset();
  }

  // Syncs the file or folder at `path` to the disk; one that is not there
  // (a log already gone) is skipped. Closing this descriptor drops no lock:
  // SQLite locks the file and the log's index, never the log.
  static void SyncFile(const std::string& path) {
    const int fd = OpenAboveStandardStreams(AT_FDCWD, path.c_str(), O_RDONLY, 0);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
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
          "): " + WriteRefusal(db(), kSetUpBytes, path_);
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

  SqliteConnection connection_;
  bool writable_ = false;  // opened for writing and set up: the log is ours to fold in
  int fd_ = -1;            // the file's shared descriptor, when this container uses it
  int folderFd_ = -1;      // the folder, locked while the file of an exclusive container is missing
  bool exclusive_ = false; // an exclusive container that may write
  bool locked_ = false;    // this container holds the exclusive lock
  bool created_ = false;   // the file was new or empty and got the schema here
  std::string path_;
  std::pair<dev_t, ino_t> key_{};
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
  auto db = std::make_unique<Database>();
  std::string why;
  struct stat st {};
  bool exists = stat(path_.c_str(), &st) == 0;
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
    exists = stat(path_.c_str(), &st) == 0;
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
  if (exists && !S_ISREG(st.st_mode)) {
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
