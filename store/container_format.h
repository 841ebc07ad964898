// What makes a file a profile store, written once for every program that
// makes or judges one (the store, qordump, the fuzz input, the benchmark):
// an SQLite 3 database whose header carries kApplicationId and kUserVersion
// and whose schema is exactly the table kTableSql with its key's index (and
// at most the tables SQLite makes for itself). The texts below say why a file
// is not one; each follows the file's path and ": ".
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace telvane::store::container {

inline constexpr std::int64_t kApplicationId = 0x514F5250;  // "QORP"
inline constexpr std::int64_t kUserVersion = 1;

// The store's one table, as SQLite keeps its statement in the schema.
inline constexpr const char* kTableSql =
    "CREATE TABLE block(name TEXT NOT NULL, id INTEGER NOT NULL,"
    " data BLOB NOT NULL, PRIMARY KEY (name, id))";

// The header values and the table as SQL statements, to be run in one
// transaction on an empty database.
inline const std::string& SchemaSql() {
  static const std::string schema = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                                    ";PRAGMA user_version = " + std::to_string(kUserVersion) + ";" +
                                    kTableSql + ";";
  return schema;
}

// The files SQLite keeps beside a store, named by its path and these: the
// journal, the write-ahead log and the log's index.
inline constexpr const char* kSideFiles[] = {"-journal", "-wal", "-shm"};

// The bytes of an SQLite file's header that name its application and version.
inline constexpr std::size_t kHeaderSize = 100;

// What a person can do about a file that is not (or no longer) a store.
inline constexpr const char* kMoveAside = "; move it away and run again to start a new one";
inline constexpr const char* kEmpty = "is empty, not a profile store";

// Why a file with content whose first bytes are `header` (`complete`: all
// kHeaderSize of them could be read) is no store; empty when it may be one.
std::string HeaderProblem(const unsigned char* header, bool complete);

// The texts for an application id and a version other than the store's.
std::string OtherApplication(std::int64_t applicationId);
std::string UnknownVersion(std::int64_t version);
// A file whose SQLite refused to read its schema; `message` is SQLite's.
std::string NotAStore(const std::string& message);
// A database without the store's table, or with too little of it to read.
std::string NoTable();

// Why the schema of the database open on `db` is not exactly the store's;
// empty when it is. Only reads.
std::string SchemaProblem(sqlite3* db);
// As SchemaProblem, after the application id and version as SQLite reads
// them (through a log beside the file too).
std::string DatabaseProblem(sqlite3* db);

}  // namespace telvane::store::container
