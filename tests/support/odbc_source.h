// An ODBC data source made for one test: a SQLite database built from SQL
// text in a folder of its own, and a DSN file naming it under the data
// source "MS Access 2.0 Databases" (Debian's SQLite ODBC driver, registered
// as "SQLite3"), with ODBCINI pointing at that file while the object lives.
//
// The driver manager (libodbc) keeps what it looked up of odbc.ini for about
// 20 seconds per process, by data source name rather than by file, and that
// copy cannot be emptied from outside: within one process every DSN file
// should give "MS Access 2.0 Databases" the same Driver, and a test of a
// missing data source belongs in a fresh child process (EXPECT_EXIT with the
// "threadsafe" death-test style), since a failed lookup hides the data source
// from the rest of the process for that long and a found one stays found.
// The Database entry of a new DSN file is read afresh.
#pragma once

#include <optional>
#include <string>

#include "source/data_source.h"
#include "tests/support/temp_dir.h"

namespace telvane::test {

// The converter's data source, which an OdbcSource defines unless told another.
inline constexpr const char* kSourceDsn = kDataSourceName;

// The demo source as scripts/demo makes it: the source tables
// (kSourceSchemaSql, from demo/tables.sql) and the demo's rows
// (demo/source.sql), as one script for BuildSqliteDatabase.
std::string DemoSourceSql();

// Builds (or adds to) the SQLite database at path by running sql, a script
// of statements. Throws std::runtime_error with SQLite's message on failure.
void BuildSqliteDatabase(const std::string& path, const std::string& sql);

// The text of a DSN file (odbc.ini format) that WriteDsnFile writes: one
// data source dsn on the SQLite3 driver and the database at databasePath
// (as the driver manager's system names it).
std::string DsnFileText(const std::string& dsn, const std::string& databasePath);

// Writes a DSN file (odbc.ini format) at iniPath with one data source dsn on
// the SQLite3 driver and the database at databasePath, and makes the driver
// manager forget what it read before. Besides Driver and Database the file
// holds NoCreat=1 (a missing database file fails the connection instead of
// being created empty) and NoWCHAR=1 (character columns are never reported
// as the wide-character types). Under Wine, where the driver manager is the
// host's and reads the DSN file ODBCINI named when Wine started, the file is
// also copied there while a ScopedOdbcIni points at it, and the database is
// named by its host path.
void WriteDsnFile(const std::string& iniPath, const std::string& dsn,
                  const std::string& databasePath);

// Makes the driver manager of this process read DSN files afresh (it keeps
// what it read for 20 seconds, whatever ODBCINI names). Rewrites the Driver
// entry of dsn in the DSN file at iniPath to do so; WriteDsnFile calls it.
void ForgetOdbcSettings(const std::string& iniPath, const std::string& dsn);

// Points ODBCINI at a DSN file; puts back the earlier value (or its absence)
// when it goes away.
class ScopedOdbcIni {
 public:
  explicit ScopedOdbcIni(const std::string& iniPath);
  ~ScopedOdbcIni();
  ScopedOdbcIni(const ScopedOdbcIni&) = delete;
  ScopedOdbcIni& operator=(const ScopedOdbcIni&) = delete;

 private:
  std::optional<std::string> previous_;
};

// The whole arrangement: database "source.db" made from sql and "odbc.ini"
// naming it as dsn, in a temporary folder, ODBCINI set while it lives.
class OdbcSource {
 public:
  explicit OdbcSource(const std::string& sql, const std::string& dsn = kSourceDsn);

  const std::string& databasePath() const { return databasePath_; }
  // The database's path as the DSN file names it to the driver (under Wine
  // the host's path of the file, since the driver is the host's).
  std::string driverDatabasePath() const;
  const std::string& iniPath() const { return iniPath_; }
  const TempDir& dir() const { return dir_; }
  // Runs more SQL on the database.
  void Execute(const std::string& sql) const { BuildSqliteDatabase(databasePath_, sql); }

 private:
  TempDir dir_;
  std::string iniPath_;
  std::string databasePath_;
  ScopedOdbcIni odbcIni_;
};

}  // namespace telvane::test
