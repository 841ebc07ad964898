// The frame of an SQLite file layer (VFS) over another one: the memory
// SQLite gives each open file holds the layer's own record first (its first
// member the sqlite3_file SQLite sees) and the file of the layer beneath
// after it, and every method the layer leaves as it is hands the call on to
// that file. The store's file layer (file_system_vfs.h) and qordump's
// read-only one (tools/store_reader.cpp) are made of it.
#pragma once

#include <sqlite3.h>

#include <cstddef>

namespace telvane::store {

template <typename Record>
struct FileLayer {
  // Where the file of the layer beneath starts.
  static constexpr std::size_t kInnerOffset = (sizeof(Record) + alignof(std::max_align_t) - 1) /
                                              alignof(std::max_align_t) * alignof(std::max_align_t);

  static Record& Of(sqlite3_file* file) { return *reinterpret_cast<Record*>(file); }
  static sqlite3_file* Inner(sqlite3_file* file) {
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kInnerOffset);
  }
  static const sqlite3_io_methods& Own(sqlite3_file* file) { return *Inner(file)->pMethods; }
  // What SQLite gives each file of a layer over `beneath`.
  static int FileSize(const sqlite3_vfs& beneath) {
    return static_cast<int>(kInnerOffset) + beneath.szOsFile;
  }

  // The methods of a layer of this version (1 to 3) that hand every call on;
  // a layer replaces those it changes.
  static constexpr sqlite3_io_methods Forwarding(int version) {
    return {version, Close,      Read,          Write,   Truncate,   Sync,   Size,
            Lock,    Unlock,     CheckReserved, Control, SectorSize, Device, ShmMap,
            ShmLock, ShmBarrier, ShmUnmap,      Fetch,   Unfetch};
  }
  // Of a layer's three tables, the one for the version of the file beneath.
  static const sqlite3_io_methods* ForVersion(const sqlite3_io_methods (&tables)[3], int version) {
    return &tables[(version < 1 ? 1 : version > 3 ? 3 : version) - 1];
  }

  static int Close(sqlite3_file* f) { return Own(f).xClose(Inner(f)); }
  static int Read(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
    return Own(f).xRead(Inner(f), data, amount, offset);
  }
  static int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    return Own(f).xWrite(Inner(f), data, amount, offset);
  }
  static int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    return Own(f).xTruncate(Inner(f), size);
  }
  static int Sync(sqlite3_file* f, int flags) { return Own(f).xSync(Inner(f), flags); }
  static int Size(sqlite3_file* f, sqlite3_int64* size) { return Own(f).xFileSize(Inner(f), size); }
  static int Lock(sqlite3_file* f, int level) { return Own(f).xLock(Inner(f), level); }
  static int Unlock(sqlite3_file* f, int level) { return Own(f).xUnlock(Inner(f), level); }
  static int CheckReserved(sqlite3_file* f, int* out) {
    return Own(f).xCheckReservedLock(Inner(f), out);
  }
  static int Control(sqlite3_file* f, int op, void* arg) {
    return Own(f).xFileControl(Inner(f), op, arg);
  }
  static int SectorSize(sqlite3_file* f) { return Own(f).xSectorSize(Inner(f)); }
  static int Device(sqlite3_file* f) { return Own(f).xDeviceCharacteristics(Inner(f)); }
  static int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return Own(f).xShmMap(Inner(f), region, size, extend, out);
  }
  static int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return Own(f).xShmLock(Inner(f), offset, n, flags);
  }
  static void ShmBarrier(sqlite3_file* f) { Own(f).xShmBarrier(Inner(f)); }
  static int ShmUnmap(sqlite3_file* f, int deleteFlag) {
    return Own(f).xShmUnmap(Inner(f), deleteFlag);
  }
  static int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return Own(f).xFetch(Inner(f), offset, amount, out);
  }
  static int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return Own(f).xUnfetch(Inner(f), offset, page);
  }
};

}  // namespace telvane::store
