/*
 * Builds the SQLite file and the DSN text behind a test's data source. OdbcSource ties them
 * together: its initializers choose the paths and set ODBCINI, then its body fills the database
 * and writes the DSN file. Failures are thrown as std::runtime_error.
 */
#include "tests/support/odbc_source.h"

#include <sqlite3.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "demo/source_tables.h"

namespace telvane::test {

std::string DemoSourceSql() {
  std::ifstream rows(TELVANE_DEMO_ROWS, std::ios::binary);
  if (!rows) throw std::runtime_error(std::string("cannot read ") + TELVANE_DEMO_ROWS);
  std::ostringstream sql;
  sql << kSourceSchemaSql << rows.rdbuf();
  return sql.str();
}

void BuildSqliteDatabase(const std::string& path, const std::string& sql) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open(path.c_str(), &raw);
  // Owned before rc is checked, because SQLite may hand out a connection even when the open fails,
  // and that one must be closed too.
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
  if (rc != SQLITE_OK) throw std::runtime_error("cannot open " + path + ": " + sqlite3_errmsg(raw));
  char* error = nullptr;
  if (sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    // Copied first, since the message belongs to SQLite and is freed before the throw.
    std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw std::runtime_error("SQL failed on " + path + ": " + message);
  }
}

std::string DsnFileText(const std::string& dsn, const std::string& databasePath) {
  return "[" + dsn +
         "]\n"
         "Driver=SQLite3\n"
         "Database=" +
         databasePath +
         "\n"
         // A database file that is missing is an error, not a new empty file.
         "NoCreat=1\n"
         // Character columns as SQL_CHAR, SQL_VARCHAR or SQL_LONGVARCHAR,
         // never as the wide-character kinds.
         "NoWCHAR=1\n";
}

// dir_ is declared first, so it exists before the paths are made and outlives odbcIni_.
OdbcSource::OdbcSource(const std::string& sql, const std::string& dsn)
    : iniPath_(dir_.file("odbc.ini")), databasePath_(dir_.file("source.db")), odbcIni_(iniPath_) {
  BuildSqliteDatabase(databasePath_, sql);
  WriteDsnFile(iniPath_, dsn, databasePath_);
}

}  // namespace telvane::test
