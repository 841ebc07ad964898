// The file defends itself against what may lie at its path or beside it:
//   - Only a file whose schema is exactly the store's is opened
//     (container_format.h); another program's file is refused (and checked
//     again under the write lock before a held commit, commit.cpp) and left
//     byte for byte as it was. Its header is judged from the raw bytes before
//     SQLite opens it, so that SQLite never plays back another program's
//     journal or log into it.
//   - Every connection runs with SQLite's defences for files from elsewhere
//     (Harden).
//   - The journal, write-ahead log and log index beside the file are used
//     only as regular files of this user with one name (SideFilesUsable),
//     before SQLite opens the file and before a held commit, and nothing is
//     written through anything else there.
//   - No file of the store is ever descriptor 0, 1 or 2, so that a program
//     started with its standard streams closed never writes its own output
//     into the store (the file system's opening sees to it).
//   - A new file is created 0600, owner only, whatever the umask
//     (file_handles.cpp, commit.cpp); SQLite gives the files beside it the
//     store's mode, so those of a new store are 0600 as well. An existing
//     file keeps its mode, and its journal and log take that mode too: they
//     hold the same data, and every program that may use the file must be
//     able to play its journal back.
#include "store/defences.h"

#include "store/container_format.h"

namespace telvane::store {

using platform::FileError;
using platform::FileFault;
using platform::FileHandle;
using platform::FileSystem;
using platform::PathFacts;
using platform::PathKind;

// No statement in the file's schema runs with more than the store's own
// rights (defensive mode; trusted_schema off), no trigger fires and no view
// is used even if one is added while the file is open, no extension is
// loaded, no other file is attached, a value longer than the largest block
// is refused rather than read into memory, pages are checked cell by cell as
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

// SQLite must not open another program's file even to read it: that would
// roll back a hot journal or checkpoint a WAL left beside it, changing the
// file.
TBoolean HeaderIsOurs(FileSystem& fs, FileHandle file, TResourceState& state) {
  unsigned char header[container::kHeaderSize] = {};
  std::size_t got = 0;
  const bool complete = !fs.ReadAt(file, 0, header, sizeof header, got) && got == sizeof header;
  const std::string problem = container::HeaderProblem(header, complete);
  return problem.empty() ? True : state.Fail(rs_notOpened, problem);
}

// SQLite opens the side files by name and writes into whatever it finds
// there: through a symbolic link or a second name it would overwrite another
// file, a named pipe or a folder would stall or fail it halfway, and another
// user's file could be made to feed it a journal to play back into the store.
TBoolean SideFilesUsable(FileSystem& fs, const std::string& path, TResourceStatus failAs,
                         TResourceState& state) {
  for (const char* suffix : container::kSideFiles) {
    const std::string side = path + suffix;
    PathFacts st;
    if (const FileError error = fs.Examine(side, false, st)) {
      if (error.fault == FileFault::kMissing) continue;
      return state.Fail(failAs, "cannot be used: the file beside it " + side +
                                    " cannot be examined (" + error.text +
                                    "); nothing was written");
    }
    const char* what = st.kind == PathKind::kLink     ? "is a symbolic link"
                       : st.kind == PathKind::kFolder ? "is a folder"
                       : st.kind == PathKind::kPipe   ? "is a named pipe"
                       : st.kind != PathKind::kFile   ? "is not a regular file"
                       : st.links != 1                ? "has another name as well (a hard link)"
                       : !st.ours                     ? "belongs to another user"
                                                      : nullptr;
    if (what != nullptr) {
      return state.Fail(
          failAs, "cannot be used: the file beside it " + side + " " + what +
                      ", and the store would write through it; nothing was written: move " + side +
                      " away and run again");
    }
  }
  return True;
}

}  // namespace telvane::store
