// telvane_floor: the two floors a conversion is measured against.
//
//   telvane_floor read
//       reads every row of the six source tables through the data source
//       "MS Access 2.0 Databases" (ODBCINI names the DSN file), one query per
//       table, every column fetched as text;
//   telvane_floor write FROM TO
//       writes the blocks of the store file FROM into the new store file TO
//       in one transaction, with the store's schema and sync settings.
//
// Prints "<seconds> <count>" (the timed part only; rows read or blocks
// written) and exits 0, or a message on the error stream and exits 1.
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "source/data_source.h"
#include "store/container_format.h"
#include "store/sqlite_handles.h"

namespace {

using telvane::store::OpenConnection;
using telvane::store::PrepareStatement;
using telvane::store::SqliteConnection;
using telvane::store::SqliteStatement;

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

bool Ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

std::string Diagnostic(SQLSMALLINT type, SQLHANDLE handle) {
  SQLCHAR state[6] = {};
  SQLCHAR text[512] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length);
  return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(text);
}

int ReadFloor() {
  static const char* const kTables[] = {"PPCorePITable", "PPCorePHTable", "PPCoreCHTable",
                                        "PPCoreDATable", "PPCoreMHTable", "PPCoreVHTable"};
  const Clock::time_point start = Clock::now();
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  SQLCHAR connect[] = "DSN=" TELVANE_DATA_SOURCE ";";
  SQLCHAR out[1024];
  SQLSMALLINT outLength = 0;
  if (!Ok(SQLDriverConnect(dbc, nullptr, connect, SQL_NTS, out, sizeof out, &outLength,
                           SQL_DRIVER_NOPROMPT))) {
    std::fprintf(stderr, "telvane_floor: cannot connect: %s\n",
                 Diagnostic(SQL_HANDLE_DBC, dbc).c_str());
    return 1;
  }
  long long rows = 0;
  std::vector<char> buffer(1024);
  for (const char* table : kTables) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    const std::string sql = std::string("SELECT * FROM ") + table;
    if (!Ok(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
                          SQL_NTS))) {
      std::fprintf(stderr, "telvane_floor: %s: %s\n", sql.c_str(),
                   Diagnostic(SQL_HANDLE_STMT, stmt).c_str());
      return 1;
    }
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    while (Ok(SQLFetch(stmt))) {
      for (SQLUSMALLINT c = 1; c <= columns; ++c) {
        SQLLEN indicator = 0;
        SQLGetData(stmt, c, SQL_C_CHAR, buffer.data(), static_cast<SQLLEN>(buffer.size()),
                   &indicator);
      }
      ++rows;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  }
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  std::printf("%.6f %lld\n", Since(start), rows);
  return 0;
}

struct Block {
  std::string name;
  sqlite3_int64 id;
  std::vector<unsigned char> data;
};

int WriteFloor(const char* from, const char* to) {
  // Untimed: the blocks of the finished store.
  std::vector<Block> blocks;
  {
    SqliteConnection connection;
    SqliteStatement statement;  // after the connection: finalized before it is closed
    if (OpenConnection(from, connection, SQLITE_OPEN_READONLY) != SQLITE_OK ||
        PrepareStatement(connection.get(), "SELECT name, id, data FROM block ORDER BY rowid",
                         statement) != SQLITE_OK) {
      std::fprintf(stderr, "telvane_floor: %s: %s\n", from, sqlite3_errmsg(connection.get()));
      return 1;
    }
    sqlite3_stmt* const s = statement.get();
    while (sqlite3_step(s) == SQLITE_ROW) {
      const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(s, 2));
      blocks.push_back({reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                        sqlite3_column_int64(s, 1),
                        std::vector<unsigned char>(data, data + sqlite3_column_bytes(s, 2))});
    }
  }
  std::remove(to);

  // Timed: a new file with the store's schema and settings, every block in
  // one transaction, closed.
  const Clock::time_point start = Clock::now();
  SqliteConnection connection;
  SqliteStatement statement;  // after the connection: finalized before it is closed
  auto fail = [&] {
    std::fprintf(stderr, "telvane_floor: %s: %s\n", to, sqlite3_errmsg(connection.get()));
    return 1;
  };
  if (OpenConnection(to, connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) != SQLITE_OK)
    return fail();
  sqlite3* const db = connection.get();
  const std::string schema =
      "PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL; BEGIN IMMEDIATE;" +
      telvane::store::container::SchemaSql();
  if (sqlite3_exec(db, schema.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
      PrepareStatement(db, "INSERT INTO block(name, id, data) VALUES (?1, ?2, ?3)", statement) !=
          SQLITE_OK) {
    return fail();
  }
  sqlite3_stmt* const put = statement.get();
  static const unsigned char kNothing = 0;
  for (const Block& b : blocks) {
    sqlite3_bind_text(put, 1, b.name.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int64(put, 2, b.id);
    sqlite3_bind_blob(put, 3, b.data.empty() ? &kNothing : b.data.data(),
                      static_cast<int>(b.data.size()), SQLITE_STATIC);
    if (sqlite3_step(put) != SQLITE_DONE) return fail();
    sqlite3_reset(put);
  }
  statement.reset();
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail();
  connection.reset();  // closing is part of the timed write
  std::printf("%.6f %zu\n", Since(start), blocks.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "read") == 0) return ReadFloor();
  if (argc == 4 && std::strcmp(argv[1], "write") == 0) return WriteFloor(argv[2], argv[3]);
  std::fprintf(stderr, "usage: telvane_floor read | telvane_floor write FROM TO\n");
  return 2;
}
