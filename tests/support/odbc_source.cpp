#include "tests/support/odbc_source.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <odbcinst.h>
#include <sqlite3.h>
#include <stdexcept>

namespace telvane::test {

void BuildSqliteDatabase(const std::string& path, const std::string& sql) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open(path.c_str(), &raw);
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
  if (rc != SQLITE_OK) throw std::runtime_error("cannot open " + path + ": " + sqlite3_errmsg(raw));
  char* error = nullptr;
  if (sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw std::runtime_error("SQL failed on " + path + ": " + message);
  }
}

void WriteDsnFile(const std::string& iniPath, const std::string& dsn, const std::string& databasePath) {
  std::ofstream out(iniPath, std::ios::trunc);
  out << "[" << dsn << "]\n"
      << "Driver=SQLite3\n"
      << "Database=" << databasePath << "\n"
      // A database file that is missing is an error, not a new empty file.
      << "NoCreat=1\n"
      // Character columns as SQL_CHAR, SQL_VARCHAR or SQL_LONGVARCHAR,
      // never as the wide-character kinds.
      << "NoWCHAR=1\n";
  if (!out.flush()) throw std::runtime_error("cannot write " + iniPath);
  out.close();
  ForgetOdbcSettings(iniPath, dsn);
}

void ForgetOdbcSettings(const std::string& iniPath, const std::string& dsn) {
  // The driver manager keeps what it read of odbc.ini for 20 seconds, by
  // section and key but not by file; writing an entry through its own API
  // (here: the driver again, unchanged) empties that cache.
  if (!SQLWritePrivateProfileString(dsn.c_str(), "Driver", "SQLite3", iniPath.c_str()))
    throw std::runtime_error("cannot update " + iniPath + " through the ODBC installer");
}

ScopedOdbcIni::ScopedOdbcIni(const std::string& iniPath) {
  if (const char* old = std::getenv("ODBCINI")) previous_ = old;
  setenv("ODBCINI", iniPath.c_str(), 1);
}

ScopedOdbcIni::~ScopedOdbcIni() {
  if (previous_) {
    setenv("ODBCINI", previous_->c_str(), 1);
  } else {
    unsetenv("ODBCINI");
  }
}

OdbcSource::OdbcSource(const std::string& sql, const std::string& dsn)
    : iniPath_(dir_.file("odbc.ini")), databasePath_(dir_.file("source.db")), odbcIni_(iniPath_) {
  BuildSqliteDatabase(databasePath_, sql);
  WriteDsnFile(iniPath_, dsn, databasePath_);
}

}  // namespace telvane::test
