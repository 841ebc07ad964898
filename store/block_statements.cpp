// The prepared statements of a store file's connection; see block_statements.h.
#include "store/block_statements.h"

#include <string>
#include <utility>

namespace telvane::store {
namespace {

// Fills ?1 and ?2, which mean the block's name and identifier in each statement that uses this.
// SQLITE_STATIC makes SQLite keep the pointer without copying the text, so name must stay alive
// until the statement has been stepped and its bindings cleared.
void Bind(sqlite3_stmt* stmt, const char* name, std::uint32_t id) {
  sqlite3_bind_text(stmt, 1, name, -1, SQLITE_STATIC);
  sqlite3_bind_int64(stmt, 2, static_cast<sqlite3_int64>(id));
}

// Ends one use of a statement; true when it ran to completion.
bool Done(sqlite3_stmt* stmt, int rc) {
  // SQLITE_ROW counts as success because Exists and Get step only once: a hit stops at its row, a
  // miss gives SQLITE_DONE.
  const bool ok = rc == SQLITE_DONE || rc == SQLITE_ROW;
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return ok;
}

}  // namespace

TBoolean BlockStatements::Prepare(sqlite3* db, TResourceState& state) {
  db_ = db;
  const std::pair<SqliteStatement*, const char*> statements[] = {
      {&exists_, "SELECT 1 FROM block WHERE name = ?1 AND id = ?2"},
      {&get_, "SELECT data FROM block WHERE name = ?1 AND id = ?2"},
      {&put_, kPutSql},
      {&remove_, "DELETE FROM block WHERE name = ?1 AND id = ?2"},
      {&list_, "SELECT name, id, length(data) FROM block ORDER BY name, id"},
  };
  // list_ comes last, so Ready(), which looks at it alone, turns true only after the other four
  // have been prepared.
  for (const auto& [stmt, sql] : statements) {
    if (PrepareStatement(db, sql, *stmt) != SQLITE_OK) {
      // Copied before Finalize, since later SQLite calls may overwrite the connection's message.
      const std::string message = sqlite3_errmsg(db);
      Finalize();
      return state.Fail(rs_notOpened, "cannot be read: " + message);
    }
  }
  return True;
}

void BlockStatements::Finalize() {
  for (SqliteStatement* s : {&exists_, &get_, &put_, &remove_, &list_}) s->reset();
}

bool BlockStatements::Exists(const char* name, std::uint32_t id, bool& found) {
  found = false;
  if (!Ready()) return true;
  Bind(exists_.get(), name, id);
  const int rc = sqlite3_step(exists_.get());
  found = rc == SQLITE_ROW;
  return Done(exists_.get(), rc);
}

// Appends to block without emptying it, so the caller clears it first. A missing block and an
// empty one both return true with nothing added.
bool BlockStatements::Get(const char* name, std::uint32_t id, TMemBlock& block) {
  if (!Ready()) return true;
  Bind(get_.get(), name, id);
  const int rc = sqlite3_step(get_.get());
  if (rc == SQLITE_ROW) {
    const void* data = sqlite3_column_blob(get_.get(), 0);
    const int length = sqlite3_column_bytes(get_.get(), 0);
    if (length > 0) block.APPEND(data, length);
  }
  // The reset in Done invalidates the column pointer, so the bytes must have been appended by now.
  return Done(get_.get(), rc);
}

bool BlockStatements::Put(const char* name, std::uint32_t id, const std::uint8_t* data,
                          std::size_t length) {
  return PutInto(put_.get(), name, id, data, length);
}

// Deleting a block that is not there also ends in SQLITE_DONE and returns true.
bool BlockStatements::Remove(const char* name, std::uint32_t id) {
  Bind(remove_.get(), name, id);
  return Done(remove_.get(), sqlite3_step(remove_.get()));
}

// Rows read before a failure stay in blocks; ENUMRESOURCEBLOCKS clears them.
bool BlockStatements::List(std::vector<TResourceBlockInfo>& blocks) {
  if (!Ready()) return true;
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

bool BlockStatements::Highest(const char* exceptName, std::uint32_t exceptId,
                              std::optional<std::uint32_t>& highest) {
  highest.reset();
  if (!Ready()) return true;
  SqliteStatement stmt;
  if (PrepareStatement(db_, "SELECT max(id) FROM block WHERE NOT (name = ?1 AND id = ?2)", stmt) !=
      SQLITE_OK) {
    return false;
  }
  Bind(stmt.get(), exceptName, exceptId);
  const int rc = sqlite3_step(stmt.get());
  // An aggregate without GROUP BY gives one row even when nothing matches, with NULL as the
  // maximum. With identifiers 3 and 7 stored and 7 excepted the result is 3; with 7 alone, highest
  // stays nullopt and the call still succeeds.
  if (rc == SQLITE_ROW && sqlite3_column_type(stmt.get(), 0) != SQLITE_NULL) {
    highest = static_cast<std::uint32_t>(sqlite3_column_int64(stmt.get(), 0));
  }
  return rc == SQLITE_ROW;
}

bool BlockStatements::PutInto(sqlite3_stmt* put, const char* name, std::uint32_t id,
                              const std::uint8_t* data, std::size_t length) {
  Bind(put, name, id);
  // A null pointer would bind NULL; an empty block is a zero-length blob.
  static const std::uint8_t kNothing = 0;
  // Bound without a copy, so data must outlive the step below; Done then drops the binding.
  sqlite3_bind_blob(put, 3, length > 0 ? data : &kNothing, static_cast<int>(length), SQLITE_STATIC);
  return Done(put, sqlite3_step(put));
}

}  // namespace telvane::store
