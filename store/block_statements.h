// The statements of one connection to a store file, prepared once when the
// file holds its table and reused by every block call; each use ends reset
// with its bindings cleared. They go before the connection they belong to.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "store/blockfile.h"
#include "store/sqlite_handles.h"

namespace telvane::store {

class BlockStatements {
 public:
  // Stores a block, replacing one of the same name and identifier.
  static constexpr const char* kPutSql =
      "INSERT INTO block(name, id, data) VALUES (?1, ?2, ?3)"
      " ON CONFLICT(name, id) DO UPDATE SET data = excluded.data";

  // Prepares them all on `db`; False with the failure in `state` (none is
  // left prepared then).
  TBoolean Prepare(sqlite3* db, TResourceState& state);
  void Finalize();
  // Whether they are prepared: the file holds the table.
  bool Ready() const { return list_ != nullptr; }

  // Each is true when the statement ran to completion; SQLite's message is
  // the connection's then. Unprepared, the reads find nothing.
  bool Exists(const char* name, std::uint32_t id, bool& found);
  bool Get(const char* name, std::uint32_t id, TMemBlock& block);
  bool Put(const char* name, std::uint32_t id, const std::uint8_t* data, std::size_t length);
  bool Remove(const char* name, std::uint32_t id);
  bool List(std::vector<TResourceBlockInfo>& blocks);
  // The highest identifier under which a block other than the one named is
  // stored; nullopt when there is none.
  bool Highest(const char* exceptName, std::uint32_t exceptId,
               std::optional<std::uint32_t>& highest);

  // Runs a statement of kPutSql on one block.
  static bool PutInto(sqlite3_stmt* put, const char* name, std::uint32_t id,
                      const std::uint8_t* data, std::size_t length);

 private:
  sqlite3* db_ = nullptr;
  SqliteStatement exists_;
  SqliteStatement get_;
  SqliteStatement put_;
  SqliteStatement remove_;
  SqliteStatement list_;
};

}  // namespace telvane::store
