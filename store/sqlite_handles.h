// Owners for SQLite's connections and prepared statements: a statement is
// finalized and a connection closed when its owner goes. Statements that
// belong to a connection go before it.
#pragma once

#include <sqlite3.h>

#include <memory>

namespace telvane::store {

struct SqliteStatementFinalizer {
  void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
struct SqliteConnectionCloser {
  void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};

using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteStatementFinalizer>;
using SqliteConnection = std::unique_ptr<sqlite3, SqliteConnectionCloser>;

// Prepares sql on db into statement, which is empty when that fails; returns
// SQLite's result code (the message is db's).
inline int PrepareStatement(sqlite3* db, const char* sql, SqliteStatement& statement,
                            unsigned int flags = 0) {
  sqlite3_stmt* prepared = nullptr;
  const int rc = sqlite3_prepare_v3(db, sql, -1, flags, &prepared, nullptr);
  statement.reset(prepared);
  return rc;
}

// Opens the database at path (sqlite3_open_v2) into connection; returns
// SQLite's result code. A failed open leaves the connection SQLite made, to
// tell its message, in connection (empty only when memory ran out).
inline int OpenConnection(const char* path, SqliteConnection& connection, int flags,
                          const char* vfs = nullptr) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path, &db, flags, vfs);
  connection.reset(db);
  // What a store frees (a record removed or moved, a page no longer used)
  // is overwritten with zeros, on every system whatever its SQLite's default:
  // old copies of health data are never left in a file's free space.
  if (rc == SQLITE_OK) sqlite3_exec(db, "PRAGMA secure_delete = ON", nullptr, nullptr, nullptr);
  return rc;
}

}  // namespace telvane::store
