// The store file read with SQLite directly; see store_reader.h.
#include "tools/store_reader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/folder_separators.h"
#include "store/container_format.h"
#include "store/file_system_vfs.h"
#include "store/owned_file.h"
#include "store/sqlite_file_layer.h"

#include "tools/kinds.h"

namespace telvane::qordump {
namespace {

// How long a read waits for a writer in another program to end its write.
constexpr int kBusyTimeoutMs = 2000;
// What the two writing programs do with what a cut-short write left.
constexpr const char* kOpenOnce =
    "open the file once with the converter or Calvendra, which finish or undo that write, and keep ";

// ------------------------------------------------------------ the file layer
//
// A file layer over SQLite's own: every file is opened read-only, none is
// created or removed, nothing is written, and a log index (-shm) that no
// program has open any more is refused instead of being read around (SQLite
// would otherwise read the log into memory without its index, the one case
// where it reads a log a killed writer left without changing anything; the
// next writer would rebuild the index and might see it differently).

// What the layer keeps for each file; the file of the layer beneath follows
// it in the memory SQLite gives the file.
struct GuardFile {
  sqlite3_file base;   // first: SQLite sees this
  bool unattendedLog;  // a log index nobody has open was met
};

using Frame = store::FileLayer<GuardFile>;

int GuardClose(sqlite3_file* f) {
  const int rc = Frame::Close(f);
  f->pMethods = nullptr;
  return rc;
}
int GuardWrite(sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_READONLY; }
int GuardTruncate(sqlite3_file*, sqlite3_int64) { return SQLITE_READONLY; }
int GuardSync(sqlite3_file*, int) { return SQLITE_OK; }
int GuardShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  const int rc = Frame::ShmMap(f, page, size, extend, out);
  if (rc == SQLITE_READONLY_CANTINIT) {
    Frame::Of(f).unattendedLog = true;
    return SQLITE_IOERR_SHMOPEN;
  }
  return rc;
}

// One table per version of the layer beneath's methods: SQLite calls only
// what the version has (a layer without log index or memory mapping has
// nothing to watch, and its files are read-only all the same).
constexpr sqlite3_io_methods GuardMethods(int version) {
  sqlite3_io_methods methods = Frame::Forwarding(version);
  methods.xClose = GuardClose;
  methods.xWrite = GuardWrite;
  methods.xTruncate = GuardTruncate;
  methods.xSync = GuardSync;
  methods.xShmMap = GuardShmMap;
  return methods;
}
constexpr sqlite3_io_methods kGuardMethods[] = {GuardMethods(1), GuardMethods(2), GuardMethods(3)};

bool IsGuard(const sqlite3_file* file) {
  for (const sqlite3_io_methods& methods : kGuardMethods) {
    if (file->pMethods == &methods) return true;
  }
  return false;
}

// The guard's layer: a copy of the layer beneath (its own data kept, for the
// methods it lends the copy) with the layer beneath beside it.
struct Guard {
  sqlite3_vfs vfs;  // first, so that SQLite's pointer to it is the Guard's
  sqlite3_vfs* beneath;
  std::string name;
};

sqlite3_vfs* Beneath(sqlite3_vfs* vfs) { return reinterpret_cast<Guard*>(vfs)->beneath; }

int GuardOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  file->pMethods = nullptr;
  // Temporary files (no name, or removed on closing) would be new files.
  if (name == nullptr || (flags & SQLITE_OPEN_DELETEONCLOSE) != 0) return SQLITE_CANTOPEN;
  flags &= ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE);
  flags |= SQLITE_OPEN_READONLY;
  Frame::Of(file).unattendedLog = false;
  sqlite3_file* inner = Frame::Inner(file);
  inner->pMethods = nullptr;
  const int rc = Beneath(vfs)->xOpen(Beneath(vfs), name, inner, flags, outFlags);
  if (inner->pMethods != nullptr)
    file->pMethods = Frame::ForVersion(kGuardMethods, inner->pMethods->iVersion);
  return rc;
}

int GuardDelete(sqlite3_vfs*, const char*, int) { return SQLITE_IOERR_DELETE; }

constexpr const char* kGuardName = "qordump-read-only";

// The layer over the SQLite file layer of the file system the store uses
// (platform/file_system.h): the system's default one, or another's.
sqlite3_vfs* GuardVfs() {
  static std::mutex mutex;
  static std::map<sqlite3_vfs*, std::unique_ptr<Guard>> guards;
  sqlite3_vfs* beneath = sqlite3_vfs_find(platform::DefaultFileSystem().DatabaseVfs());
  const std::lock_guard<std::mutex> guard(mutex);
  auto& made = guards[beneath];
  if (!made) {
    made = std::make_unique<Guard>();
    made->beneath = beneath;
    made->name = kGuardName;
    if (beneath != sqlite3_vfs_find(nullptr)) made->name += std::string("-") + beneath->zName;
    sqlite3_vfs& vfs = made->vfs;
    vfs = *beneath;
    vfs.szOsFile = Frame::FileSize(*beneath);
    vfs.zName = made->name.c_str();
    vfs.pNext = nullptr;
    vfs.xOpen = GuardOpen;
    vfs.xDelete = GuardDelete;
    sqlite3_vfs_register(&vfs, 0);
  }
  return &made->vfs;
}

// ------------------------------------------------------------ opening

bool Exists(const std::string& path) {
  platform::PathFacts facts;
  return !platform::DefaultFileSystem().Examine(path, false, facts);
}

// Reads the file's header through the file layer (whose closing keeps the
// locks of any other connection of this process on the file) and says
// whether it is that of a store. SQLite does not open another program's file.
// `logMode`: whether the header says the file is in the log's mode (its read
// and write versions 2).
Status CheckHeader(const std::string& path, std::string& why, bool& logMode) {
  logMode = false;
  sqlite3_vfs* vfs = GuardVfs();
  std::unique_ptr<std::max_align_t[]> memory(
      new std::max_align_t[static_cast<std::size_t>(vfs->szOsFile) / sizeof(std::max_align_t) + 1]);
  auto* file = reinterpret_cast<sqlite3_file*>(memory.get());
  std::memset(memory.get(), 0, static_cast<std::size_t>(vfs->szOsFile));
  int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB;
  // The name as SQLite gives it to its layer: the full path (which the
  // Windows layer gives in the form for long paths), ending in two NULs.
  std::vector<char> name(static_cast<std::size_t>(vfs->mxPathname) + 2, '\0');
  if (vfs->xFullPathname(vfs, path.c_str(), vfs->mxPathname + 1, name.data()) != SQLITE_OK) {
    std::fill(name.begin(), name.end(), '\0');
    std::copy_n(path.begin(), std::min(path.size(), name.size() - 2), name.begin());
  }
  if (vfs->xOpen(vfs, name.data(), file, flags, &flags) != SQLITE_OK) {
    if (file->pMethods != nullptr) file->pMethods->xClose(file);
    why = path + ": cannot be read: " + std::strerror(errno ? errno : EIO);
    return kUnreadable;
  }
  unsigned char header[store::container::kHeaderSize] = {};
  sqlite3_int64 size = 0;
  const int sized = file->pMethods->xFileSize(file, &size);
  const int read = file->pMethods->xRead(file, header, sizeof header, 0);
  file->pMethods->xClose(file);
  if (sized != SQLITE_OK || (read != SQLITE_OK && read != SQLITE_IOERR_SHORT_READ)) {
    why = path + ": cannot be read: a read failed";
    return kUnreadable;
  }
  const std::string problem = size == 0
                                  ? store::container::kEmpty
                                  : store::container::HeaderProblem(header, read == SQLITE_OK);
  if (!problem.empty()) {
    why = path + ": " + problem;
    return kProblems;
  }
  logMode = header[18] == 2 && header[19] == 2;
  return kOk;
}

// The file as an SQLite URI, percent-encoded: "file:///folder/name" (on
// Windows "file:///C:/folder/name", each folder separator written as "/").
std::string Uri(const std::string& path, bool immutable) {
  std::error_code ec;
  // The path in UTF-8 both ways (a narrow path is the ANSI code page's on Windows).
  const std::u8string full =
      std::filesystem::absolute(std::filesystem::path(std::u8string(
                                    reinterpret_cast<const char8_t*>(path.data()), path.size())),
                                ec)
          .u8string();
  std::string absolute(reinterpret_cast<const char*>(full.data()), full.size());
  if (ec) {
    absolute = path;
  } else if (!absolute.empty() && absolute.front() != '/') {
    absolute.insert(absolute.begin(), '/');  // a drive: "/C:/folder"
  }
  for (char& c : absolute) {
    if (telvane::platform::FolderSeparators().find(c) != std::string_view::npos) c = '/';
  }
  std::string uri = "file://";
  for (const unsigned char c : absolute) {
    if (std::isalnum(c) || std::strchr("/-._~", c) != nullptr) {
      uri += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri + (immutable ? "?mode=ro&immutable=1" : "?mode=ro&readonly_shm=1");
}

std::string Journal(const std::string& path) { return path + "-journal"; }
std::string Log(const std::string& path) { return path + "-wal"; }
std::string LogIndex(const std::string& path) { return path + "-shm"; }

std::string HotJournal(const std::string& path) {
  return path + ": a write to it was cut short, and its journal " + Journal(path) +
         " still has to undo it; qordump changes nothing, so it cannot undo the write, and reading "
         "past it would show a half-written store: " +
         kOpenOnce +
         "the journal next to the file "
         "until then";
}

std::string UnattendedLog(const std::string& path) {
  return path + ": a program that ended without closing it left its log " + Log(path) +
         " beside it; qordump changes nothing, so it cannot take the log in, and reading past it "
         "would show a half-written store: " +
         kOpenOnce + "the log next to the file until then";
}

}  // namespace

StoreReader::~StoreReader() { Close(); }

void StoreReader::Close() {
  for (store::SqliteStatement& statement : statements_) statement.reset();
  connection_.reset();
}

Status StoreReader::Open(const std::string& path, std::string& why) {
  Close();
  path_ = path;
  why.clear();
  platform::FileSystem& fs = platform::DefaultFileSystem();
  platform::PathFacts st;
  // Whether it can be read, the opening of its header says (which, unlike a
  // descriptor of its own, keeps the locks of this process's other
  // connections to the file when it is closed).
  if (const platform::FileError error = fs.Examine(path, true, st)) {
    why = path + ": cannot be read: " + error.text;
    return kUnreadable;
  }
  if (st.kind != platform::PathKind::kFile) {
    why = path + ": cannot be read: not a regular file";
    return kUnreadable;
  }
  // SQLite reaches the file a link in the path's place points at, and keeps
  // its journal and log beside that one: it is read, and they are looked
  // for, there (the converter writes through such a link alike).
  const std::string target = store::DatabasePath(GuardVfs()->zName, path);
  bool logMode = false;
  if (const Status header = CheckHeader(target, why, logMode); header != kOk) {
    if (target != path) why.replace(0, target.size(), path);
    return header;
  }

  // Beside a log or a journal it reads through them, read-only, the log
  // index too.
  const bool log = Exists(Log(target));
  // A journal that is empty or whose header is cleared (a writer ended after
  // its change was complete, before removing it) holds nothing to undo, as
  // SQLite judges it too: the file is all there is then as well.
  bool journalHolds = false;
  platform::FileHandle journalHandle = platform::kNoFile;
  if (!fs.Open(Journal(target), platform::OpenMode::kRead, journalHandle)) {
    const store::OwnedFile journal(fs, journalHandle);
    unsigned char first = 0;
    std::size_t got = 0;
    journalHolds = !fs.ReadAt(journal.get(), 0, &first, 1, got) && got == 1 && first > 0;
  }
  const bool beside = log || journalHolds || Exists(LogIndex(target));
  if (log && !Exists(LogIndex(target))) {
    // Every program that has the log open keeps its index beside it.
    why = UnattendedLog(path);
    return kUnreadable;
  }
  // A file in the rollback journal's mode is read with SQLite's locks even
  // with nothing beside it, so that a writer that starts meanwhile (another
  // converter, Calvendra) is waited for rather than read half-written; one
  // in the log's mode with nothing beside it is all there is, and read as
  // immutable (its log index would have to be made).
  const bool immutable = !beside && logMode;
  const int opened = store::OpenConnection(
      Uri(target, immutable).c_str(), connection_,
      SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, GuardVfs()->zName);
  if (opened != SQLITE_OK) {
    why = path + ": cannot be opened: " + (db() ? sqlite3_errmsg(db()) : "out of memory");
    Close();
    return kUnreadable;
  }
  sqlite3_extended_result_codes(db(), 1);
  sqlite3_busy_timeout(db(), kBusyTimeoutMs);

  // The first read: where the journal or the log would need a change, it
  // fails here.
  int rc;
  std::string message;
  {
    store::SqliteStatement probe;
    rc = store::PrepareStatement(db(), "SELECT name, id, data FROM block LIMIT 0", probe);
    if (rc == SQLITE_OK)
      rc = sqlite3_step(probe.get()) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db());
    message = sqlite3_errmsg(db());
  }
  if (rc == SQLITE_OK) {
    // Only the store's own schema: anything another program added (a
    // trigger, a view, a table, an index, a column) makes it no store file,
    // as the converter judges it.
    if (const std::string foreign = store::container::SchemaProblem(db()); !foreign.empty()) {
      why = path + ": " + foreign;
      Close();
      return kProblems;
    }
    return kOk;
  }

  sqlite3_file* file = nullptr;
  const bool unattended =
      sqlite3_file_control(db(), "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK &&
      file != nullptr && IsGuard(file) && Frame::Of(file).unattendedLog;
  Close();
  const bool unreadable = (rc & 0xFF) == SQLITE_NOTADB || (rc & 0xFF) == SQLITE_CORRUPT;
  if (rc == SQLITE_READONLY_ROLLBACK) {
    why = HotJournal(path);
  } else if (unattended) {
    why = UnattendedLog(path);
  } else if (rc == SQLITE_ERROR) {
    // No table "block" with those columns.
    why = path + ": " + store::container::NoTable();
    return kProblems;
  } else if ((rc & 0xFF) == SQLITE_BUSY ||
             (unreadable && (Exists(Journal(target)) || Exists(Log(target))))) {
    // Held by another program, or a write was under way while it was read:
    // the file is not judged on that.
    why = path +
          ": cannot be read now: another program is writing it; run qordump again when it "
          "has ended";
  } else if (unreadable) {
    why = path + ": " + store::container::NotAStore(message);
    return kProblems;
  } else {
    why = path + ": cannot be read: " + message;
  }
  return kUnreadable;
}

void StoreReader::Fail(int rc) {
  std::string message = db() ? sqlite3_errmsg(db()) : "not open";
  if ((rc & 0xFF) == SQLITE_BUSY) {
    message = "another program is writing it; run qordump again when it has ended";
  }
  throw ReadFailure(path_ + ": a read failed: " + message);
}

sqlite3_stmt* StoreReader::Start(Query query) {
  static constexpr const char* kLength =
      "typeof(data), CASE typeof(data) WHEN 'blob' THEN length(data) WHEN 'text' THEN NULL"
      " ELSE length(CAST(data AS BLOB)) END";
  static const std::string kSql[kQueries] = {
      "SELECT count(*) FROM block",
      std::string("SELECT name, id, ") + kLength + ", rowid FROM block ORDER BY name, id",
      "SELECT name, id FROM block ORDER BY name, id",
      std::string("SELECT rowid, ") + kLength + " FROM block WHERE name = ?1 AND id = ?2",
      "SELECT 1 FROM block WHERE id = ?1 AND NOT (name = ?2 AND id = ?3) LIMIT 1",
      "SELECT CAST(data AS BLOB) FROM block WHERE rowid = ?1",
  };
  if (db() == nullptr) throw ReadFailure(path_ + ": not open");
  store::SqliteStatement& statement = statements_[query];
  if (statement == nullptr) {
    const int rc =
        store::PrepareStatement(db(), kSql[query].c_str(), statement, SQLITE_PREPARE_PERSISTENT);
    if (rc != SQLITE_OK) Fail(rc);
  }
  sqlite3_reset(statement.get());
  sqlite3_clear_bindings(statement.get());
  return statement.get();
}

bool StoreReader::Step(sqlite3_stmt* statement) {
  const int rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  sqlite3_reset(statement);
  Fail(rc);
}

std::uint64_t StoreReader::LengthOf(sqlite3_stmt* statement, int typeColumn, int lengthColumn,
                                    int rowidColumn) {
  const std::string_view type(
      reinterpret_cast<const char*>(sqlite3_column_text(statement, typeColumn)),
      static_cast<std::size_t>(sqlite3_column_bytes(statement, typeColumn)));
  if (type != "text") {
    const std::int64_t length = sqlite3_column_int64(statement, lengthColumn);
    return length > 0 ? static_cast<std::uint64_t>(length) : 0;
  }
  // SQLite counts a text's characters; its bytes are what a block holds.
  sqlite3_blob* blob = nullptr;
  const int rc = sqlite3_blob_open(db(), "main", "block", "data",
                                   sqlite3_column_int64(statement, rowidColumn), 0, &blob);
  if (rc != SQLITE_OK) {
    sqlite3_blob_close(blob);
    Fail(rc);
  }
  const int bytes = sqlite3_blob_bytes(blob);
  sqlite3_blob_close(blob);
  return static_cast<std::uint64_t>(bytes);
}

std::uint64_t StoreReader::Count() {
  sqlite3_stmt* statement = Start(kCount);
  const std::uint64_t count =
      Step(statement) ? static_cast<std::uint64_t>(sqlite3_column_int64(statement, 0)) : 0;
  sqlite3_reset(statement);
  return count;
}

namespace {

StoredBlock KeyOf(sqlite3_stmt* statement) {
  StoredBlock block;
  if (const auto* name = sqlite3_column_text(statement, 0)) {
    block.name.assign(reinterpret_cast<const char*>(name),
                      static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
  }
  block.id = static_cast<std::uint32_t>(sqlite3_column_int64(statement, 1));
  return block;
}

}  // namespace

void StoreReader::Visit(bool lengths, const std::function<void(const StoredBlock&)>& visit) {
  sqlite3_stmt* statement = Start(lengths ? kVisitLengths : kVisitKeys);
  // The statement is reset before a failure in `visit` travels on.
  struct Reset {
    sqlite3_stmt* s;
    ~Reset() { sqlite3_reset(s); }
  } reset{statement};
  while (Step(statement)) {
    StoredBlock block = KeyOf(statement);
    if (lengths) block.length = LengthOf(statement, 2, 3, 4);
    visit(block);
  }
}

std::optional<StoredBlock> StoreReader::Read(const std::string& name, std::uint32_t id,
                                             std::size_t prefix) {
  sqlite3_stmt* statement = Start(kFind);
  sqlite3_bind_text(statement, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(statement, 2, id);
  if (!Step(statement)) {
    sqlite3_reset(statement);
    return std::nullopt;
  }
  StoredBlock block{name, id, {}, 0};
  const std::int64_t rowid = sqlite3_column_int64(statement, 0);
  const std::string type(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
  block.length = LengthOf(statement, 1, 2, 0);
  sqlite3_reset(statement);
  const std::size_t wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(block.length, prefix));
  if (wanted == 0) return block;

  if (type == "blob" || type == "text") {
    // Only the bytes asked for, straight from the file's pages.
    sqlite3_blob* blob = nullptr;
    int rc = sqlite3_blob_open(db(), "main", "block", "data", rowid, 0, &blob);
    if (rc == SQLITE_OK) {
      block.length = static_cast<std::uint64_t>(sqlite3_blob_bytes(blob));
      block.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(block.length, prefix)));
      if (!block.bytes.empty()) {
        rc = sqlite3_blob_read(blob, block.bytes.data(), static_cast<int>(block.bytes.size()), 0);
      }
    }
    sqlite3_blob_close(blob);
    if (rc != SQLITE_OK) Fail(rc);
    return block;
  }
  // A number stored where a block belongs: its text, a few bytes.
  sqlite3_stmt* value = Start(kValue);
  sqlite3_bind_int64(value, 1, rowid);
  if (Step(value)) {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(value, 0));
    const std::size_t size = static_cast<std::size_t>(sqlite3_column_bytes(value, 0));
    block.bytes.assign(data, data + std::min(size, wanted));
  }
  sqlite3_reset(value);
  return block;
}

bool StoreReader::HasBlocks(std::uint32_t id) {
  sqlite3_stmt* statement = Start(kHas);
  sqlite3_bind_int64(statement, 1, id);
  sqlite3_bind_text(statement, 2, kNamesBlock, -1, SQLITE_STATIC);
  sqlite3_bind_int64(statement, 3, kNamesId);
  const bool found = Step(statement);
  sqlite3_reset(statement);
  return found;
}

}  // namespace telvane::qordump
