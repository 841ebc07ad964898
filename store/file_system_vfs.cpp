// The store's SQLite file layer; see file_system_vfs.h.
#include "store/file_system_vfs.h"

#include <sqlite3.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>

#include "platform/folder_separators.h"
#include "store/sqlite_file_layer.h"

namespace telvane::store {

using platform::DatabaseCall;
using platform::FileError;
using platform::FileFault;
using platform::FileSystem;

struct FileSystemVfs::Layer {
  sqlite3_vfs vfs{};
  FileSystem* fileSystem = nullptr;
  sqlite3_vfs* beneath = nullptr;
  std::string name;
  int users = 0;
  // The system's number of the call this layer refused last, for SQLite's
  // xGetLastError; 0 once a call went through.
  std::atomic<int> refused{0};

  FileError Ask(DatabaseCall call, const std::string& path) {
    FileError error = fileSystem->BeforeDatabaseCall(call, path);
    refused.store(error ? error.code : 0, std::memory_order_relaxed);
    return error;
  }
};

namespace {

using Layer = FileSystemVfs::Layer;

// What the layer keeps for each open file; the file of the layer beneath
// follows it in the memory SQLite gives the file.
struct LayerFile {
  sqlite3_file base;  // first: SQLite sees this
  Layer* layer;
  std::string path;
  std::string shmPath;
  bool syncFolderFirst;  // a journal or log made new: its first sync also syncs its folder
  bool shmOpen;          // the log index has been opened
};

using Frame = FileLayer<LayerFile>;

int LayerClose(sqlite3_file* file) {
  const int rc = Frame::Close(file);
  Frame::Of(file).~LayerFile();
  file->pMethods = nullptr;
  return rc;
}

int LayerRead(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
  const LayerFile& f = Frame::Of(file);
  if (f.layer->Ask(DatabaseCall::kRead, f.path)) return SQLITE_IOERR_READ;
  return Frame::Read(file, data, amount, offset);
}

int LayerWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  const LayerFile& f = Frame::Of(file);
  // As the system's layer says: a full disk is SQLITE_FULL, any other failure an I/O error.
  if (const FileError error = f.layer->Ask(DatabaseCall::kWrite, f.path)) {
    return error.fault == FileFault::kNoRoom ? SQLITE_FULL : SQLITE_IOERR_WRITE;
  }
  return Frame::Write(file, data, amount, offset);
}

int LayerTruncate(sqlite3_file* file, sqlite3_int64 size) {
  const LayerFile& f = Frame::Of(file);
  if (f.layer->Ask(DatabaseCall::kTruncate, f.path)) return SQLITE_IOERR_TRUNCATE;
  return Frame::Truncate(file, size);
}

int LayerSync(sqlite3_file* file, int flags) {
  LayerFile& f = Frame::Of(file);
  if (f.layer->Ask(DatabaseCall::kSync, f.path)) return SQLITE_IOERR_FSYNC;
  if (f.syncFolderFirst) {
    // The system's layer syncs the folder of a new journal or log after the
    // file's first sync, and goes on whatever that sync says.
    f.syncFolderFirst = false;
    f.layer->Ask(DatabaseCall::kSyncFolder, telvane::platform::ParentFolder(f.path));
  }
  return Frame::Sync(file, flags);
}

constexpr int kShmPage = 4096;

// The log index: opened (and cut to its first bytes by its first user) at the
// first mapping, written where a mapping makes it longer, removed at the end.
int LayerShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
  LayerFile& f = Frame::Of(file);
  if (!f.shmOpen) {
    if (f.layer->Ask(DatabaseCall::kOpenToWrite, f.shmPath) ||
        f.layer->Ask(DatabaseCall::kTruncate, f.shmPath)) {
      *out = nullptr;
      return SQLITE_IOERR_SHMOPEN;
    }
    f.shmOpen = true;
  }
  if (extend != 0) {
    // Only a region the file does not have yet is written.
    const int rc = Frame::ShmMap(file, region, size, 0, out);
    if (rc != SQLITE_OK || *out != nullptr) return rc;
    // The system's layer writes a byte into each page the region adds.
    for (int page = 0; page < size; page += kShmPage) {
      if (f.layer->Ask(DatabaseCall::kWrite, f.shmPath)) return SQLITE_IOERR_SHMSIZE;
    }
  }
  return Frame::ShmMap(file, region, size, extend, out);
}

int LayerShmUnmap(sqlite3_file* file, int deleteFlag) {
  LayerFile& f = Frame::Of(file);
  // A removal refused leaves the index, as a failed removal does.
  if (deleteFlag != 0 && f.layer->Ask(DatabaseCall::kRemove, f.shmPath)) deleteFlag = 0;
  f.shmOpen = false;
  return Frame::ShmUnmap(file, deleteFlag);
}

constexpr sqlite3_io_methods Methods(int version) {
  sqlite3_io_methods methods = Frame::Forwarding(version);
  methods.xClose = LayerClose;
  methods.xRead = LayerRead;
  methods.xWrite = LayerWrite;
  methods.xTruncate = LayerTruncate;
  methods.xSync = LayerSync;
  methods.xShmMap = LayerShmMap;
  methods.xShmUnmap = LayerShmUnmap;
  return methods;
}
constexpr sqlite3_io_methods kMethods[] = {Methods(1), Methods(2), Methods(3)};

Layer& LayerOf(sqlite3_vfs* vfs) { return *static_cast<Layer*>(vfs->pAppData); }
sqlite3_vfs* Beneath(sqlite3_vfs* vfs) { return LayerOf(vfs).beneath; }

int LayerOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  Layer& layer = LayerOf(vfs);
  file->pMethods = nullptr;
  sqlite3_file* inner = Frame::Inner(file);
  inner->pMethods = nullptr;
  auto* f = new (file) LayerFile{
      {nullptr}, &layer, name ? name : "", name ? std::string(name) + "-shm" : "", false, false};
  if (name != nullptr) {
    const int write = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    bool refused = false;
    if ((flags & write) != 0) {
      if (layer.Ask(DatabaseCall::kOpenToWrite, f->path)) {
        // As the system's layer does: a file that cannot be opened for
        // writing is opened for reading.
        flags = (flags & ~write) | SQLITE_OPEN_READONLY;
        refused = static_cast<bool>(layer.Ask(DatabaseCall::kOpenToRead, f->path));
      }
    } else {
      refused = static_cast<bool>(layer.Ask(DatabaseCall::kOpenToRead, f->path));
    }
    if (refused) {
      f->~LayerFile();
      return SQLITE_CANTOPEN;
    }
    const int journal = SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL | SQLITE_OPEN_SUPER_JOURNAL;
    f->syncFolderFirst = (flags & SQLITE_OPEN_CREATE) != 0 && (flags & journal) != 0;
  }
  const int rc = layer.beneath->xOpen(layer.beneath, name, inner, flags, outFlags);
  if (inner->pMethods == nullptr) {
    f->~LayerFile();
    return rc;
  }
  file->pMethods = Frame::ForVersion(kMethods, inner->pMethods->iVersion);
  return rc;
}

int LayerDelete(sqlite3_vfs* vfs, const char* name, int syncFolder) {
  Layer& layer = LayerOf(vfs);
  sqlite3_vfs* beneath = layer.beneath;
  const std::string path = name ? name : "";
  if (const FileError error = layer.Ask(DatabaseCall::kRemove, path)) {
    return error.fault == FileFault::kMissing ? SQLITE_IOERR_DELETE_NOENT : SQLITE_IOERR_DELETE;
  }
  if (syncFolder != 0 &&
      layer.Ask(DatabaseCall::kSyncFolder, telvane::platform::ParentFolder(path))) {
    const int rc = beneath->xDelete(beneath, name, 0);
    return rc != SQLITE_OK ? rc : SQLITE_IOERR_DIR_FSYNC;
  }
  return beneath->xDelete(beneath, name, syncFolder);
}

int LayerAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
  return Beneath(vfs)->xAccess(Beneath(vfs), name, flags, out);
}
int LayerFullPathname(sqlite3_vfs* vfs, const char* name, int n, char* out) {
  return Beneath(vfs)->xFullPathname(Beneath(vfs), name, n, out);
}
void* LayerDlOpen(sqlite3_vfs* vfs, const char* name) {
  return Beneath(vfs)->xDlOpen(Beneath(vfs), name);
}
void LayerDlError(sqlite3_vfs* vfs, int n, char* out) {
  Beneath(vfs)->xDlError(Beneath(vfs), n, out);
}
void (*LayerDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
  return Beneath(vfs)->xDlSym(Beneath(vfs), handle, symbol);
}
void LayerDlClose(sqlite3_vfs* vfs, void* handle) { Beneath(vfs)->xDlClose(Beneath(vfs), handle); }
int LayerRandomness(sqlite3_vfs* vfs, int n, char* out) {
  return Beneath(vfs)->xRandomness(Beneath(vfs), n, out);
}
int LayerSleep(sqlite3_vfs* vfs, int microseconds) {
  return Beneath(vfs)->xSleep(Beneath(vfs), microseconds);
}
int LayerCurrentTime(sqlite3_vfs* vfs, double* out) {
  return Beneath(vfs)->xCurrentTime(Beneath(vfs), out);
}
int LayerGetLastError(sqlite3_vfs* vfs, int n, char* out) {
  const int refused = LayerOf(vfs).refused.load(std::memory_order_relaxed);
  return refused != 0 ? refused : Beneath(vfs)->xGetLastError(Beneath(vfs), n, out);
}
int LayerCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
  return Beneath(vfs)->xCurrentTimeInt64(Beneath(vfs), out);
}
int LayerSetSystemCall(sqlite3_vfs* vfs, const char* name, sqlite3_syscall_ptr call) {
  return Beneath(vfs)->xSetSystemCall(Beneath(vfs), name, call);
}
sqlite3_syscall_ptr LayerGetSystemCall(sqlite3_vfs* vfs, const char* name) {
  return Beneath(vfs)->xGetSystemCall(Beneath(vfs), name);
}
const char* LayerNextSystemCall(sqlite3_vfs* vfs, const char* name) {
  return Beneath(vfs)->xNextSystemCall(Beneath(vfs), name);
}

std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}
std::map<FileSystem*, Layer*>& Registry() {
  static std::map<FileSystem*, Layer*> layers;
  return layers;
}

Layer* MakeLayer(FileSystem& fileSystem) {
  sqlite3_vfs* beneath = sqlite3_vfs_find(fileSystem.DatabaseVfs());
  if (beneath == nullptr) return nullptr;
  static std::atomic<unsigned> made{0};
  auto* layer = new Layer;
  layer->fileSystem = &fileSystem;
  layer->beneath = beneath;
  layer->name = "telvane-store-" + std::to_string(++made);
  sqlite3_vfs& vfs = layer->vfs;
  vfs.iVersion = beneath->iVersion < 3 ? beneath->iVersion : 3;
  vfs.szOsFile = Frame::FileSize(*beneath);
  vfs.mxPathname = beneath->mxPathname;
  vfs.zName = layer->name.c_str();
  vfs.pAppData = layer;
  vfs.xOpen = LayerOpen;
  vfs.xDelete = LayerDelete;
  vfs.xAccess = LayerAccess;
  vfs.xFullPathname = LayerFullPathname;
  vfs.xDlOpen = beneath->xDlOpen ? LayerDlOpen : nullptr;
  vfs.xDlError = beneath->xDlError ? LayerDlError : nullptr;
  vfs.xDlSym = beneath->xDlSym ? LayerDlSym : nullptr;
  vfs.xDlClose = beneath->xDlClose ? LayerDlClose : nullptr;
  vfs.xRandomness = LayerRandomness;
  vfs.xSleep = LayerSleep;
  vfs.xCurrentTime = LayerCurrentTime;
  vfs.xGetLastError = LayerGetLastError;
  vfs.xCurrentTimeInt64 =
      beneath->iVersion >= 2 && beneath->xCurrentTimeInt64 ? LayerCurrentTimeInt64 : nullptr;
  vfs.xSetSystemCall =
      beneath->iVersion >= 3 && beneath->xSetSystemCall ? LayerSetSystemCall : nullptr;
  vfs.xGetSystemCall =
      beneath->iVersion >= 3 && beneath->xGetSystemCall ? LayerGetSystemCall : nullptr;
  vfs.xNextSystemCall =
      beneath->iVersion >= 3 && beneath->xNextSystemCall ? LayerNextSystemCall : nullptr;
  if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK) {
    delete layer;
    return nullptr;
  }
  return layer;
}

}  // namespace

FileSystemVfs::FileSystemVfs(FileSystem& fileSystem) {
  const std::lock_guard<std::mutex> guard(RegistryMutex());
  Layer*& layer = Registry()[&fileSystem];
  if (layer == nullptr) layer = MakeLayer(fileSystem);
  layer_ = layer;
  if (layer_ != nullptr) {
    ++layer_->users;
  } else {
    Registry().erase(&fileSystem);
  }
}

FileSystemVfs::~FileSystemVfs() {
  if (layer_ == nullptr) return;
  const std::lock_guard<std::mutex> guard(RegistryMutex());
  if (--layer_->users > 0) return;
  sqlite3_vfs_unregister(&layer_->vfs);
  Registry().erase(layer_->fileSystem);
  delete layer_;
}

const char* FileSystemVfs::VfsName() const {
  return layer_ != nullptr ? layer_->name.c_str() : nullptr;
}

std::string DatabasePath(const char* vfsName, const std::string& path) {
#ifdef _WIN32
  // SQLite's Windows layer follows no links when it names the files beside
  // a database: they are beside the path as given.
  (void)vfsName;
  return path;
#else
  sqlite3_vfs* vfs = sqlite3_vfs_find(vfsName);
  if (vfs == nullptr || path.empty()) return path;
  std::string full(static_cast<std::size_t>(vfs->mxPathname) + 1, '\0');
  // SQLITE_OK_SYMLINK too: a link was followed.
  if ((vfs->xFullPathname(vfs, path.c_str(), vfs->mxPathname + 1, full.data()) & 0xFF) != SQLITE_OK)
    return path;
  full.resize(std::strlen(full.c_str()));
  return full;
#endif
}

}  // namespace telvane::store
