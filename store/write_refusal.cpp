// The wording of a store file's failed writes; see write_refusal.h.
#include "store/write_refusal.h"

#include <algorithm>
#include <cstdio>

#include "store/blockfile.h"

namespace telvane::store {

using platform::FileError;
using platform::FileFault;
using platform::FileSystem;
using platform::PathFacts;

namespace {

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

}  // namespace

std::string WriteRefusal(FileSystem& fs, int code, const FileError& error, std::uint64_t needed,
                         const std::string& path, std::optional<std::uint64_t> freeAtLook) {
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
      room += ": writing needs about " + Size(needed) + ", and " + Size(*freeAtLook) +
              " were free in " + folder + " when the store was opened";
      if (known && free != *freeAtLook) room += " (" + Size(free) + " now)";
    } else if (known) {
      room += ": writing needs about " + Size(needed) + ", and " + Size(free) + " are free in " +
              folder;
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
  return unknownCause +
         "; make room on the disk if it is full, check the disk and that the file can be "
         "written, and run again";
}

// SQLite's system error number counts only for the results that come from a system call (it keeps
// the last one seen).
std::string WriteRefusal(FileSystem& fs, sqlite3* db, std::uint64_t needed, const std::string& path,
                         std::optional<std::uint64_t> freeAtLook) {
  const int code = sqlite3_extended_errcode(db);
  const int primary = code & 0xFF;
  const bool system = primary == SQLITE_IOERR || primary == SQLITE_FULL ||
                      primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY;
  return WriteRefusal(fs, code, system ? fs.SystemError(sqlite3_system_errno(db)) : FileError{},
                      needed, path, freeAtLook);
}

std::string CommitFailure(FileSystem& fs, sqlite3* db, std::uint64_t needed,
                          const std::string& path, std::optional<std::uint64_t> freeAtLook) {
  return std::string("cannot write the changes (") + sqlite3_errmsg(db) +
         "); the file is as it was before: " + WriteRefusal(fs, db, needed, path, freeAtLook);
}

}  // namespace telvane::store
