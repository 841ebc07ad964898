// The file system in memory and its SQLite file layer; see memory_files.h.
#include "fuzz/memory_files.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

namespace telvane::fuzz {

using platform::FileError;
using platform::FileFault;
using platform::FileHandle;
using platform::kNoFile;
using platform::PathFacts;
using platform::PathKind;

// Keeps each file as a byte vector in a shared node and serves it two ways: through the
// MemoryFileSystem methods and through SQLite callbacks registered under a name of their own. Both
// look paths up in the one name table in Files, so what one side writes the other reads at once. A
// node lives as long as a name, an open handle or a layer file holds it. VfsOpen builds a
// LayerFile in memory that SQLite supplies, and later callbacks reach the node through it until
// Close destroys it. The handle lock and SQLite's locks are separate fields and do not exclude
// each other.
struct MemoryFileSystem::Node {
  bool folder = false;
  std::vector<unsigned char> bytes;
  std::uint64_t id = 0;
  // Counts the entries in the name table that point here; 0 for a file that has no name yet or has
  // lost its last one.
  std::uint64_t links = 0;
  FileHandle lockedBy = kNoFile;  // the exclusive lock (Lock)
  // SQLite's locks on the file, by the layer's file objects.
  int shared = 0;
  // These hold the address of the owning LayerFile and serve only for comparison, which is how a
  // connection tells its own lock from another's.
  const void* reserved = nullptr;
  const void* pending = nullptr;
  const void* exclusive = nullptr;
  // As a log index: its regions, who maps it, and its locks.
  std::vector<std::unique_ptr<char[]>> regions;
  int mappers = 0;
  // For each lock slot, the number of layer files that hold it shared; shmExclusive has the one
  // that holds it exclusively. Each LayerFile mirrors its own part in two bit masks.
  int shmShared[SQLITE_SHM_NLOCK] = {};
  const void* shmExclusive[SQLITE_SHM_NLOCK] = {};
};

// SQLite's side keeps plain pointers to this object, in pAppData and in each LayerFile, so it must
// stay at one address for as long as the file layer is registered.
struct MemoryFileSystem::Files {
  std::map<std::string, std::shared_ptr<Node>> names;
  struct OpenFile {
    std::shared_ptr<Node> node;
    std::string path;
  };
  std::map<FileHandle, OpenFile> open;
  // Handles count upward and are not reused, so a handle kept after Close finds nothing instead of
  // reaching a newer file.
  FileHandle next = 3;
  std::uint64_t nextId = 1;
  sqlite3_vfs vfs{};
  std::string vfsName;

  // Paths are kept with "/" between folders; the store hands them over in
  // the system's own form (with "\\" on Windows).
  static std::string Key(std::string path) {
    // Both sides must agree on the key: "a\b" and "a/b" name the same node.
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
  }
  std::shared_ptr<Node> Find(const std::string& path) const {
    const auto it = names.find(Key(path));
    return it == names.end() ? nullptr : it->second;
  }
  // The new node is in no table and has no links; it vanishes with its last shared pointer unless
  // Name enters it.
  std::shared_ptr<Node> NewNode(bool folder) {
    auto node = std::make_shared<Node>();
    node->folder = folder;
    node->id = nextId++;
    return node;
  }
  // The path must be free. Replacing an entry would not lower the link count of the node it
  // pointed to, so callers look the path up first.
  void Name(const std::string& path, const std::shared_ptr<Node>& node) {
    names[Key(path)] = node;
    ++node->links;
  }
  // Removes the name only. Handles and layer files that are open on the node keep it, and its
  // bytes, alive.
  bool Unname(const std::string& path) {
    const auto it = names.find(Key(path));
    if (it == names.end()) return false;
    --it->second->links;
    names.erase(it);
    return true;
  }
  bool ParentExists(const std::string& given) const {
    const std::string path = Key(given);
    const auto slash = path.find_last_of('/');
    // "/a/b" gives "/a", "/a" gives "/", and a path without a slash gives ".", which counts as a
    // folder only if it has been entered under that name.
    const std::string parent = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    const auto node = Find(parent);
    return node != nullptr && node->folder;
  }
  FileHandle Hand(const std::shared_ptr<Node>& node, const std::string& path) {
    const FileHandle handle = next++;
    open[handle] = {node, path};
    return handle;
  }
  // The pointer stays good while other handles are opened or closed, since map entries do not
  // move; closing this handle ends it.
  OpenFile* Handle(FileHandle handle) {
    const auto it = open.find(handle);
    return it == open.end() ? nullptr : &it->second;
  }
};

namespace {

using Node = MemoryFileSystem::Node;
using Files = MemoryFileSystem::Files;

// Has the real file system make the error, so callers get the same form of error as they would
// from the disk.
FileError Error(FileFault fault) { return platform::SystemFileSystem().ErrorOf(fault); }

void Describe(const Node& node, PathFacts& facts) {
  facts.kind = node.folder ? PathKind::kFolder : PathKind::kFile;
  facts.size = node.bytes.size();
  facts.links = node.links;
  facts.ours = true;
  // The node's id makes the identity, so two names for one node compare equal, and a file made
  // again under an old path does not.
  facts.identity = {1, node.id};
}

// The root already ends in a slash: "/" and "x" must give "/x", since "//x" would be a different
// key.
std::string In(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// ------------------------------------------------------------ SQLite's layer

struct LayerFile {
  sqlite3_file base;
  Files* files;
  std::shared_ptr<Node> node;
  std::string path;
  bool deleteOnClose;
  int lock;  // SQLITE_LOCK_*
  std::shared_ptr<Node> shm;
  std::uint16_t shmSharedMask;
  std::uint16_t shmExclusiveMask;
};

// The cast works because the sqlite3_file is the first member of LayerFile, so both have the same
// address.
LayerFile& Of(sqlite3_file* file) { return *reinterpret_cast<LayerFile*>(file); }
Files& FilesOf(sqlite3_vfs* vfs) { return *static_cast<Files*>(vfs->pAppData); }

// Declared early because Close has to release the log index first.
int ShmUnmap(sqlite3_file* file, int deleteFlag);

int Close(sqlite3_file* file) {
  LayerFile& f = Of(file);
  // The index must go while f is still whole, as ShmUnmap uses its masks and path. The 0 keeps the
  // "-shm" name in place.
  if (f.shm) ShmUnmap(file, 0);
  if (f.deleteOnClose) f.files->Unname(f.path);
  // SQLite owns the memory, so only the destructor runs here; it drops the references to the
  // nodes.
  f.~LayerFile();
  file->pMethods = nullptr;
  return SQLITE_OK;
}

int Read(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
  const std::vector<unsigned char>& bytes = Of(file).node->bytes;
  const auto at = static_cast<std::size_t>(offset);
  // With 100 bytes in the file, a read of 16 at offset 90 gets 10; at offset 100 or beyond it gets
  // 0.
  const std::size_t got = at >= bytes.size() ? 0 : std::min<std::size_t>(amount, bytes.size() - at);
  if (got > 0) std::memcpy(data, bytes.data() + at, got);
  if (got < static_cast<std::size_t>(amount)) {
    // SQLite requires the unread rest of the buffer to be zeroed on a short read; leaving old
    // bytes there can corrupt what it makes of the page.
    std::memset(static_cast<char*>(data) + got, 0, static_cast<std::size_t>(amount) - got);
    return SQLITE_IOERR_SHORT_READ;
  }
  return SQLITE_OK;
}

int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  std::vector<unsigned char>& bytes = Of(file).node->bytes;
  const auto end = static_cast<std::size_t>(offset) + static_cast<std::size_t>(amount);
  // A write past the end fills the gap with zeros: 4 bytes at offset 20 of a 10-byte file leave 24
  // bytes, with 10 to 19 zero.
  if (bytes.size() < end) bytes.resize(end);
  std::memcpy(bytes.data() + offset, data, static_cast<std::size_t>(amount));
  return SQLITE_OK;
}

int Truncate(sqlite3_file* file, sqlite3_int64 size) {
  std::vector<unsigned char>& bytes = Of(file).node->bytes;
  // Only ever shrinks; a size at or beyond the present one changes nothing.
  if (bytes.size() > static_cast<std::size_t>(size)) bytes.resize(static_cast<std::size_t>(size));
  return SQLITE_OK;
}

int Sync(sqlite3_file*, int) { return SQLITE_OK; }

int FileSize(sqlite3_file* file, sqlite3_int64* size) {
  *size = static_cast<sqlite3_int64>(Of(file).node->bytes.size());
  return SQLITE_OK;
}

// SQLite's lock levels, between the layer's file objects on one file.
int Lock(sqlite3_file* file, int level) {
  // A file climbs from none to shared, reserved and exclusive, and a refused request keeps what it
  // already held. The shared count still includes a file that has gone on to a higher level.
  LayerFile& f = Of(file);
  Node& n = *f.node;
  if (f.lock >= level) return SQLITE_OK;
  if (level == SQLITE_LOCK_SHARED) {
    // A pending lock turns new readers away while the present ones finish, so a waiting writer
    // gets its turn.
    if ((n.pending != nullptr && n.pending != &f) ||
        (n.exclusive != nullptr && n.exclusive != &f)) {
      return SQLITE_BUSY;
    }
    ++n.shared;
  } else if (level == SQLITE_LOCK_RESERVED) {
    // Readers are not looked at: one connection may prepare its changes while others still read.
    if (n.reserved != nullptr && n.reserved != &f) return SQLITE_BUSY;
    n.reserved = &f;
  } else {
    if ((n.pending != nullptr && n.pending != &f) ||
        (n.exclusive != nullptr && n.exclusive != &f)) {
      return SQLITE_BUSY;
    }
    // Taken before the readers are counted, so that it stays when the request is refused and no
    // new reader can enter before the next try.
    n.pending = &f;
    // The caller's own shared lock is one of these, so 1 means that it is alone. With 3, two
    // others still read: the file stops at pending and SQLite may ask again.
    if (n.shared > 1) {
      f.lock = SQLITE_LOCK_PENDING;
      return SQLITE_BUSY;
    }
    n.exclusive = &f;
  }
  f.lock = level;
  return SQLITE_OK;
}

int Unlock(sqlite3_file* file, int level) {
  LayerFile& f = Of(file);
  Node& n = *f.node;
  // Reached with level shared or none. Going down to shared drops the writer's marks but keeps the
  // count, so the file goes on as a reader.
  if (f.lock <= level) return SQLITE_OK;
  if (n.exclusive == &f) n.exclusive = nullptr;
  if (n.pending == &f) n.pending = nullptr;
  if (level < SQLITE_LOCK_RESERVED && n.reserved == &f) n.reserved = nullptr;
  // The early return above makes sure that this file was counted, so the count drops once for each
  // shared lock taken.
  if (level == SQLITE_LOCK_NONE && f.lock >= SQLITE_LOCK_SHARED) --n.shared;
  f.lock = level;
  return SQLITE_OK;
}

// Reports a writer's mark held by any layer file on the node, the asking one included.
int CheckReserved(sqlite3_file* file, int* out) {
  const Node& n = *Of(file).node;
  *out = n.reserved != nullptr || n.pending != nullptr || n.exclusive != nullptr;
  return SQLITE_OK;
}

// SQLITE_NOTFOUND tells SQLite that the request is not handled here, and it goes on with its own
// default.
int FileControl(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
int SectorSize(sqlite3_file*) { return 4096; }
int Device(sqlite3_file*) { return 0; }

// The log index is a file beside the database ("-shm") whose regions are the
// memory SQLite maps; it goes when the last mapper unmaps it with deleteFlag.
int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
  LayerFile& f = Of(file);
  *out = nullptr;
  // The first call attaches this file to the index and counts it once; later calls for further
  // regions reuse the attachment.
  if (!f.shm) {
    const std::string path = f.path + "-shm";
    f.shm = f.files->Find(path);
    if (!f.shm) {
      f.shm = f.files->NewNode(false);
      f.files->Name(path, f.shm);
    }
    ++f.shm->mappers;
  }
  auto& regions = f.shm->regions;
  if (static_cast<std::size_t>(region) >= regions.size()) {
    // Success with a null region is how SQLite learns that the region does not exist yet and that
    // it did not ask for one.
    if (extend == 0) return SQLITE_OK;
    while (regions.size() <= static_cast<std::size_t>(region)) {
      // Each region is its own zeroed block, because SQLite keeps the pointers: the vector may
      // move when it grows, but the blocks stay where they are.
      regions.emplace_back(new char[static_cast<std::size_t>(size)]());
    }
    // Gives the "-shm" file a matching size for anyone who examines it. The index content itself
    // stays in the regions and is not copied into these bytes.
    f.shm->bytes.resize(regions.size() * static_cast<std::size_t>(size));
  }
  *out = regions[static_cast<std::size_t>(region)].get();
  return SQLITE_OK;
}

int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
  LayerFile& f = Of(file);
  if (!f.shm) return SQLITE_IOERR_SHMLOCK;
  Node& shm = *f.shm;
  // One bit for each slot from offset to offset + n - 1: offset 3 and n 2 give 31 & ~7 = 24, which
  // is bits 3 and 4.
  const auto mask = static_cast<std::uint16_t>(((1u << (offset + n)) - 1) & ~((1u << offset) - 1));
  if ((flags & SQLITE_SHM_UNLOCK) != 0) {
    for (int i = offset; i < offset + n; ++i) {
      const auto bit = static_cast<std::uint16_t>(1u << i);
      // The masks say what this file really holds, so unlocking slots it never locked leaves the
      // others' locks alone. That lets ShmUnmap release all slots in one call.
      if ((f.shmExclusiveMask & bit) != 0) shm.shmExclusive[i] = nullptr;
      if ((f.shmSharedMask & bit) != 0) --shm.shmShared[i];
    }
    f.shmExclusiveMask &= static_cast<std::uint16_t>(~mask);
    f.shmSharedMask &= static_cast<std::uint16_t>(~mask);
    return SQLITE_OK;
  }
  if ((flags & SQLITE_SHM_SHARED) != 0) {
    if ((f.shmSharedMask & mask) == mask) return SQLITE_OK;
    // All slots are checked before one is taken, so a refusal leaves nothing half locked; the
    // exclusive branch does the same.
    for (int i = offset; i < offset + n; ++i) {
      if (shm.shmExclusive[i] != nullptr && shm.shmExclusive[i] != &f) return SQLITE_BUSY;
    }
    for (int i = offset; i < offset + n; ++i) ++shm.shmShared[i];
    f.shmSharedMask |= mask;
    return SQLITE_OK;
  }
  for (int i = offset; i < offset + n; ++i) {
    // This file's own shared hold does not stand in its way: a count of 1 passes if it is ours,
    // while 2 means that another file reads.
    const int mine = (f.shmSharedMask >> i) & 1;
    if ((shm.shmExclusive[i] != nullptr && shm.shmExclusive[i] != &f) || shm.shmShared[i] > mine) {
      return SQLITE_BUSY;
    }
  }
  for (int i = offset; i < offset + n; ++i) shm.shmExclusive[i] = &f;
  f.shmExclusiveMask |= mask;
  return SQLITE_OK;
}

void ShmBarrier(sqlite3_file*) { std::atomic_thread_fence(std::memory_order_seq_cst); }

int ShmUnmap(sqlite3_file* file, int deleteFlag) {
  LayerFile& f = Of(file);
  if (!f.shm) return SQLITE_OK;
  ShmLock(file, 0, SQLITE_SHM_NLOCK, SQLITE_SHM_UNLOCK);
  // The regions are shared by all mappers, so they can be freed only when the last one leaves.
  if (--f.shm->mappers == 0) {
    f.shm->regions.clear();
    f.shm->bytes.clear();
    if (deleteFlag != 0) f.files->Unname(f.path + "-shm");
  }
  f.shm.reset();
  return SQLITE_OK;
}

// A null pointer with success means that no mapping is offered, and SQLite reads the page with
// Read instead.
int Fetch(sqlite3_file*, sqlite3_int64, int, void** out) {
  *out = nullptr;
  return SQLITE_OK;
}
int Unfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

// The leading 3 is the interface version; it tells SQLite that the table goes on past FileControl
// and Device to the log index and fetch entries.
const sqlite3_io_methods kMethods = {3,           Close,      Read,   Write,  Truncate,
                                     Sync,        FileSize,   Lock,   Unlock, CheckReserved,
                                     FileControl, SectorSize, Device, ShmMap, ShmLock,
                                     ShmBarrier,  ShmUnmap,   Fetch,  Unfetch};

int VfsOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  Files& files = FilesOf(vfs);
  // SQLite calls xClose only when pMethods is set, so it must be null on each failing return,
  // where no LayerFile has been built.
  file->pMethods = nullptr;
  std::shared_ptr<Node> node;
  std::string path = name ? name : "";
  if (name == nullptr) {
    // SQLite passes no name for a temporary file. The node gets no entry in the table and is freed
    // when the file is closed.
    node = files.NewNode(false);
  } else {
    node = files.Find(path);
    if (node && node->folder) return SQLITE_CANTOPEN;
    if (node && (flags & SQLITE_OPEN_EXCLUSIVE) != 0) return SQLITE_CANTOPEN;
    if (!node) {
      if ((flags & SQLITE_OPEN_CREATE) == 0 || !files.ParentExists(path)) return SQLITE_CANTOPEN;
      node = files.NewNode(false);
      files.Name(path, node);
    }
  }
  // SQLite has set aside szOsFile bytes at this address, so the object is built in place. It must
  // be the last step that can fail.
  new (file) LayerFile{{&kMethods},
                       &files,
                       node,
                       path,
                       name != nullptr && (flags & SQLITE_OPEN_DELETEONCLOSE) != 0,
                       SQLITE_LOCK_NONE,
                       nullptr,
                       0,
                       0};
  if (outFlags != nullptr) *outFlags = flags;
  return SQLITE_OK;
}

int VfsDelete(sqlite3_vfs* vfs, const char* name, int) {
  // The distinct code for a missing file lets SQLite treat a journal that is already gone as no
  // error.
  return FilesOf(vfs).Unname(name) ? SQLITE_OK : SQLITE_IOERR_DELETE_NOENT;
}

int VfsAccess(sqlite3_vfs* vfs, const char* name, int, int* out) {
  *out = FilesOf(vfs).Find(name) != nullptr;
  return SQLITE_OK;
}

int VfsFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  sqlite3_snprintf(n, out, "%s", name);
  return SQLITE_OK;
}

sqlite3_vfs* System() { return sqlite3_vfs_find(nullptr); }
int VfsRandomness(sqlite3_vfs*, int n, char* out) {
  // Fixed bytes (7, 138, 13, ...) in place of chance, so that the same input runs the same way
  // each time.
  for (int i = 0; i < n; ++i) out[i] = static_cast<char>(i * 131 + 7);
  return n;
}
int VfsSleep(sqlite3_vfs*, int microseconds) {
  return microseconds;
}  // nothing else runs meanwhile
int VfsCurrentTime(sqlite3_vfs*, double* out) { return System()->xCurrentTime(System(), out); }
int VfsGetLastError(sqlite3_vfs*, int, char*) { return 0; }
int VfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
  return System()->xCurrentTimeInt64(System(), out);
}

}  // namespace

MemoryFileSystem::MemoryFileSystem() : files_(std::make_unique<Files>()) {
  // The root has to exist first: ParentExists finds no folder for "/x" without it.
  files_->Name("/", files_->NewNode(true));
  // SQLite finds file layers by name, so each instance needs one of its own if several are to be
  // registered together.
  static std::atomic<unsigned> made{0};
  files_->vfsName = "telvane-memory-" + std::to_string(++made);
  sqlite3_vfs& vfs = files_->vfs;
  vfs.iVersion = 2;
  vfs.szOsFile = static_cast<int>(sizeof(LayerFile));
  vfs.mxPathname = 4096;
  vfs.zName = files_->vfsName.c_str();
  vfs.pAppData = files_.get();
  vfs.xOpen = VfsOpen;
  vfs.xDelete = VfsDelete;
  vfs.xAccess = VfsAccess;
  vfs.xFullPathname = VfsFullPathname;
  vfs.xRandomness = VfsRandomness;
  vfs.xSleep = VfsSleep;
  vfs.xCurrentTime = VfsCurrentTime;
  vfs.xGetLastError = VfsGetLastError;
  vfs.xCurrentTimeInt64 = VfsCurrentTimeInt64;
  // The 0 leaves the system's layer as the default. System() looks up the default, so the time
  // calls would otherwise lead back to themselves.
  sqlite3_vfs_register(&vfs, 0);
}

// Runs before files_ is freed, so SQLite's list does not keep a pointer to a dead layer.
// Connections that use it must be closed by then.
MemoryFileSystem::~MemoryFileSystem() { sqlite3_vfs_unregister(&files_->vfs); }

void MemoryFileSystem::MakeFolder(const std::string& path) {
  if (!files_->Find(path)) files_->Name(path, files_->NewNode(true));
}

std::string MemoryFileSystem::Bytes(const std::string& path) const {
  const auto node = files_->Find(path);
  return node ? std::string(node->bytes.begin(), node->bytes.end()) : std::string();
}

FileError MemoryFileSystem::Open(const std::string& path, platform::OpenMode mode,
                                 FileHandle& file) {
  file = kNoFile;
  auto node = files_->Find(path);
  // Only this mode makes a file; the others need one that exists. A folder can be opened too,
  // unless the mode is kReadWrite.
  if (mode == platform::OpenMode::kCreateNew) {
    if (node) return Error(FileFault::kExists);
    if (!files_->ParentExists(path)) return Error(FileFault::kMissing);
    node = files_->NewNode(false);
    files_->Name(path, node);
  } else if (!node) {
    return Error(FileFault::kMissing);
  } else if (node->folder && mode == platform::OpenMode::kReadWrite) {
    return Error(FileFault::kOther);
  }
  file = files_->Hand(node, path);
  return {};
}

FileError MemoryFileSystem::OpenFolder(const std::string& path, FileHandle& folder) {
  folder = kNoFile;
  const auto node = files_->Find(path);
  if (!node) return Error(FileFault::kMissing);
  if (!node->folder) return Error(FileFault::kOther);
  folder = files_->Hand(node, path);
  return {};
}

void MemoryFileSystem::Close(FileHandle file) {
  const auto it = files_->open.find(file);
  if (it == files_->open.end()) return;
  // Closing the handle that holds the lock releases it; closing another handle on the same node
  // does not.
  if (it->second.node->lockedBy == file) it->second.node->lockedBy = kNoFile;
  files_->open.erase(it);
}

FileError MemoryFileSystem::ReadAt(FileHandle file, std::uint64_t offset, void* data,
                                   std::size_t length, std::size_t& got) {
  got = 0;
  const Files::OpenFile* f = files_->Handle(file);
  if (f == nullptr) return Error(FileFault::kOther);
  const auto& bytes = f->node->bytes;
  // Reading at or past the end is no error: got is then 0, and a read across the end gives just
  // the bytes there are.
  if (offset < bytes.size()) {
    got = std::min<std::size_t>(length, bytes.size() - offset);
    std::memcpy(data, bytes.data() + offset, got);
  }
  return {};
}

FileError MemoryFileSystem::WriteAt(FileHandle file, std::uint64_t offset, const void* data,
                                    std::size_t length) {
  Files::OpenFile* f = files_->Handle(file);
  if (f == nullptr) return Error(FileFault::kOther);
  auto& bytes = f->node->bytes;
  if (bytes.size() < offset + length) bytes.resize(offset + length);
  if (length > 0) std::memcpy(bytes.data() + offset, data, length);
  return {};
}

FileError MemoryFileSystem::Facts(FileHandle file, PathFacts& facts) {
  facts = {};
  const Files::OpenFile* f = files_->Handle(file);
  if (f == nullptr) return Error(FileFault::kOther);
  Describe(*f->node, facts);
  return {};
}

FileError MemoryFileSystem::Sync(FileHandle file) {
  return files_->Handle(file) != nullptr ? FileError{} : Error(FileFault::kOther);
}

FileError MemoryFileSystem::SyncFolder(FileHandle folder) { return Sync(folder); }

FileError MemoryFileSystem::Lock(FileHandle fileOrFolder) {
  Files::OpenFile* f = files_->Handle(fileOrFolder);
  if (f == nullptr) return Error(FileFault::kOther);
  // The owner is a handle, not a program: a second handle on the same file is refused, while the
  // holder may lock again.
  if (f->node->lockedBy != kNoFile && f->node->lockedBy != fileOrFolder)
    return Error(FileFault::kInUse);
  f->node->lockedBy = fileOrFolder;
  return {};
}

void MemoryFileSystem::Unlock(FileHandle fileOrFolder) {
  Files::OpenFile* f = files_->Handle(fileOrFolder);
  if (f != nullptr && f->node->lockedBy == fileOrFolder) f->node->lockedBy = kNoFile;
}

FileError MemoryFileSystem::Examine(const std::string& path, bool /*followLink*/,
                                    PathFacts& facts) {
  facts = {};
  const auto node = files_->Find(path);
  if (!node) return Error(FileFault::kMissing);
  Describe(*node, facts);
  return {};
}

FileError MemoryFileSystem::ExamineIn(FileHandle folder, const std::string& name,
                                      PathFacts& facts) {
  const Files::OpenFile* f = files_->Handle(folder);
  if (f == nullptr) return Error(FileFault::kOther);
  return Examine(In(f->path, name), false, facts);
}

FileError MemoryFileSystem::NewUnnamed(FileHandle folder, const std::string& /*name*/,
                                       FileHandle& file, std::string& temporaryName) {
  file = kNoFile;
  temporaryName.clear();
  const Files::OpenFile* f = files_->Handle(folder);
  if (f == nullptr) return Error(FileFault::kOther);
  // The node is in no folder, so Find cannot reach it, and closing its handle without GiveName
  // discards it. The path is only a placeholder.
  file = files_->Hand(files_->NewNode(false), f->path + "/(unnamed)");
  return {};
}

FileError MemoryFileSystem::GiveName(FileHandle folder, FileHandle file,
                                     const std::string& temporaryName, const std::string& name,
                                     bool& temporaryKept) {
  // NewUnnamed hands out an empty temporary name, so there is normally none left to clean up.
  temporaryKept = !temporaryName.empty();
  const Files::OpenFile* dir = files_->Handle(folder);
  Files::OpenFile* f = files_->Handle(file);
  if (dir == nullptr || f == nullptr) return Error(FileFault::kOther);
  const std::string path = In(dir->path, name);
  // A taken name is refused, not replaced, so what stands there already is left as it was.
  if (files_->Find(path)) return Error(FileFault::kExists);
  files_->Name(path, f->node);
  f->path = path;
  return {};
}

FileError MemoryFileSystem::RemoveIn(FileHandle folder, const std::string& name) {
  const Files::OpenFile* dir = files_->Handle(folder);
  if (dir == nullptr) return Error(FileFault::kOther);
  return files_->Unname(In(dir->path, name)) ? FileError{} : Error(FileFault::kMissing);
}

FileError MemoryFileSystem::FreeSpace(const std::string& /*folder*/, std::uint64_t& bytes) {
  bytes = std::uint64_t{1} << 40;
  return {};
}

const char* MemoryFileSystem::DatabaseVfs() const { return files_->vfsName.c_str(); }

FileError MemoryFileSystem::SystemError(int code) const {
  return platform::SystemFileSystem().SystemError(code);
}

FileError MemoryFileSystem::ErrorOf(FileFault fault) const { return Error(fault); }

}  // namespace telvane::fuzz
