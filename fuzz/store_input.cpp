// Parsing and encoding the store target's input, and turning it into a file.
#include "fuzz/store_input.h"

#include <sqlite3.h>

#include <cstdio>
#include <iterator>

#include "platform/file_system.h"
#include "platform/folder_separators.h"
#include "store/container_format.h"
#include "store/sqlite_handles.h"

namespace telvane::fuzz {
namespace {

// Turns fuzz bytes into a list of blocks, packs such a list back into bytes, and moves it to and
// from an SQLite file on the default file system. ParseStoreInput makes something of any input,
// cutting or dropping what is incomplete, and EncodeStoreInput writes the same layout.
// WriteStoreFile builds a fresh database from the list inside one transaction, and ReadStoreFile
// lists the blocks of an existing one. The small classes at the top close connections and finalize
// statements on every return.
constexpr std::uint8_t kIdFollows = 255;
// Shares a byte with the name's index, which takes the low four bits: 0x83 is name 3 stored as
// text. The three bits between are ignored.
constexpr std::uint8_t kTextBit = 0x80;

// One SQLite connection on the files of the default file system
// (platform/file_system.h), closed when it goes.
class Connection {
 public:
  Connection(const std::string& path, int flags)
      : ok_(store::OpenConnection(path.c_str(), db_, flags,
                                  platform::DefaultFileSystem().DatabaseVfs()) == SQLITE_OK) {}

  sqlite3* get() const { return db_.get(); }
  bool ok() const { return ok_; }
  // SQLite gives a handle even for most failed opens, and the message is read from it; without a
  // handle it could not get the memory for one.
  std::string Error() const { return db_ ? sqlite3_errmsg(db_.get()) : "out of memory"; }

  bool Exec(const char* sql, std::string& why) {
    if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    why = Error();
    return false;
  }

 private:
  // Must stay above ok_: members are initialized in this order, and the initializer of ok_ opens
  // the connection into db_.
  store::SqliteConnection db_;
  bool ok_;
};

// One prepared statement, finalized when it goes.
class Statement {
 public:
  // The result is not kept; a failed prepare shows as a null get(), which callers must check
  // before they bind.
  Statement(sqlite3* db, const char* sql) { store::PrepareStatement(db, sql, stmt_); }
  sqlite3_stmt* get() const { return stmt_.get(); }

 private:
  store::SqliteStatement stmt_;
};

// Removes the file from the default file system, if it is there.
void Remove(const std::string& path) {
  platform::FileSystem& fs = platform::DefaultFileSystem();
  platform::FileHandle dir = platform::kNoFile;
  if (fs.OpenFolder(platform::ParentFolder(path), dir)) return;
  // The result is ignored because a file that is not there is as good as one removed.
  fs.RemoveIn(dir, std::string(platform::LastPathName(path)));
  fs.Close(dir);
}

int NameIndex(const std::string& name) {
  for (int i = 0; i < static_cast<int>(std::size(kBlockNames)); ++i) {
    if (name == kBlockNames[i]) return i;
  }
  return -1;
}

}  // namespace

StoreInput ParseStoreInput(const std::uint8_t* data, std::size_t size) {
  StoreInput input;
  std::size_t at = 0;
  if (at < size) {
    input.writes = (data[at] & 1) != 0;
    // A first byte of 0x0B (binary 1011) gives writes true and foreign 5; the upper four bits have
    // no effect.
    input.foreign = (data[at] >> 1) & 7;
    ++at;
  }
  // The shortest block is 4 bytes: two selectors and a length of 0. Fewer bytes than that at the
  // end are ignored.
  while (at + 4 <= size) {
    FuzzBlock block;
    const std::uint8_t nameSelector = data[at++];
    block.name = kBlockNames[nameSelector & 0x0F];
    block.asText = (nameSelector & kTextBit) != 0;
    const std::uint8_t idSelector = data[at++];
    if (idSelector == kIdFollows) {
      // The long form needs 4 bytes of id and 2 of length; if they are not all there, the block is
      // dropped and parsing ends.
      if (at + 6 > size) break;
      block.id = static_cast<std::uint32_t>(data[at]) |
                 static_cast<std::uint32_t>(data[at + 1]) << 8 |
                 static_cast<std::uint32_t>(data[at + 2]) << 16 |
                 static_cast<std::uint32_t>(data[at + 3]) << 24;
      at += 4;
    } else {
      block.id = idSelector;
    }
    std::size_t length = data[at] | static_cast<std::size_t>(data[at + 1]) << 8;
    at += 2;
    // A length beyond the input takes what is left, so a cut input still yields its last block.
    if (length > size - at) length = size - at;
    block.data.assign(data + at, data + at + length);
    at += length;
    input.blocks.push_back(std::move(block));
  }
  return input;
}

std::vector<std::uint8_t> EncodeStoreInput(const StoreInput& input) {
  std::vector<std::uint8_t> out;
  out.push_back(static_cast<std::uint8_t>((input.writes ? 1 : 0) | (input.foreign & 7) << 1));
  for (const FuzzBlock& block : input.blocks) {
    const int index = NameIndex(block.name);
    // The layout has no room for an unknown name or for more than 65535 bytes, so such a block is
    // left out and the rest still encode.
    if (index < 0 || block.data.size() > 0xFFFF) continue;
    out.push_back(static_cast<std::uint8_t>(index | (block.asText ? kTextBit : 0)));
    // An id of 255 must take the long form, as that byte is the marker. 300 becomes 255, 44, 1, 0,
    // 0.
    if (block.id < kIdFollows) {
      out.push_back(static_cast<std::uint8_t>(block.id));
    } else {
      out.push_back(kIdFollows);
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(block.id >> (8 * i)));
    }
    out.push_back(static_cast<std::uint8_t>(block.data.size() & 0xFF));
    out.push_back(static_cast<std::uint8_t>(block.data.size() >> 8));
    out.insert(out.end(), block.data.begin(), block.data.end());
  }
  return out;
}

bool WriteStoreFile(const std::string& path, const StoreInput& input, std::string& why) {
  Remove(path);
  // SQLite could take a journal left from an earlier file for the new one's and roll it back into
  // it.
  Remove(path + "-journal");
  Connection db(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!db.ok()) {
    why = db.Error();
    return false;
  }
  // The file is thrown away after one input: no journal and no syncs.
  const std::string schema =
      "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;" + store::container::SchemaSql();
  if (!db.Exec(schema.c_str(), why)) {
    return false;
  }
  // Declared after db so that it is finalized before the connection closes.
  Statement put(db.get(), "INSERT OR REPLACE INTO block(name, id, data) VALUES (?1, ?2, ?3)");
  if (put.get() == nullptr) {
    why = db.Error();
    return false;
  }
  // Binding a null pointer would store NULL, and an empty vector may give one; this address with
  // length 0 stores an empty value.
  static const std::uint8_t kNothing = 0;
  for (const FuzzBlock& block : input.blocks) {
    sqlite3_bind_text(put.get(), 1, block.name.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int64(put.get(), 2, block.id);
    const void* bytes = block.data.empty() ? &kNothing : block.data.data();
    const int length = static_cast<int>(block.data.size());
    if (block.asText) {
      sqlite3_bind_text(put.get(), 3, static_cast<const char*>(bytes), length, SQLITE_STATIC);
    } else {
      sqlite3_bind_blob(put.get(), 3, bytes, length, SQLITE_STATIC);
    }
    const int rc = sqlite3_step(put.get());
    // The statement must be reset before it can be bound again. SQLITE_STATIC makes no copy, so
    // the block has to stay unchanged through the step, as it does here.
    sqlite3_reset(put.get());
    if (rc != SQLITE_DONE) {
      why = db.Error();
      return false;
    }
  }
  const char* foreign = kForeignObjects[input.foreign & 7];
  // A null entry adds nothing. The others run after the blocks and before COMMIT, so they land in
  // the same transaction.
  if (foreign != nullptr && !db.Exec(foreign, why)) return false;
  return db.Exec("COMMIT", why);
}

bool ReadStoreFile(const std::string& path, StoreInput& input, std::string& why) {
  // Only the blocks are replaced; writes and foreign keep the caller's values, as they are not
  // read from the file.
  input.blocks.clear();
  Connection db(path, SQLITE_OPEN_READONLY);
  if (!db.ok()) {
    why = db.Error();
    return false;
  }
  Statement list(db.get(),
                 "SELECT name, id, data, typeof(data) = 'text' FROM block ORDER BY name, id");
  if (list.get() == nullptr) {
    why = db.Error();
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(list.get())) == SQLITE_ROW) {
    FuzzBlock block;
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 0));
    block.name = name ? name : "";
    block.id = static_cast<std::uint32_t>(sqlite3_column_int64(list.get(), 1));
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(list.get(), 2));
    // The size is asked for after the pointer, so it matches the form just fetched. An empty value
    // gives null and 0, which assigns nothing.
    block.data.assign(bytes, bytes + sqlite3_column_bytes(list.get(), 2));
    block.asText = sqlite3_column_int(list.get(), 3) != 0;
    input.blocks.push_back(std::move(block));
  }
  // The loop also ends on an error, as in a damaged file; the blocks read up to then stay in
  // input.
  if (rc != SQLITE_DONE) {
    why = db.Error();
    return false;
  }
  return true;
}

}  // namespace telvane::fuzz
