// The identity of a store file and its checks; see container_format.h.
#include "store/container_format.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

#include "store/sqlite_handles.h"

namespace telvane::store::container {
namespace {

// The tables SQLite makes for itself (ANALYZE, AUTOINCREMENT); a store may hold them.
constexpr const char* kSqliteTables[] = {"sqlite_stat1", "sqlite_stat2", "sqlite_stat3",
                                         "sqlite_stat4", "sqlite_sequence"};
// The index SQLite keeps for the table's primary key.
constexpr const char* kKeyIndex = "sqlite_autoindex_block_1";

std::int32_t BigEndian32(const unsigned char* p) {
  return static_cast<std::int32_t>(std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                                   std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]});
}

// An SQL statement in a form where only its words count: lower case, runs of
// white space as one space, none next to parentheses and commas.
std::string Condensed(std::string_view sql) {
  std::string out;
  bool space = false;
  for (const char c : sql) {
    if (std::isspace(static_cast<unsigned char>(c)) != 0) {
      space = true;
      continue;
    }
    const bool tight = c == '(' || c == ')' || c == ',';
    if (space && !out.empty() && !tight && out.back() != '(' && out.back() != ',') out += ' ';
    space = false;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

bool QueryInt(sqlite3* db, const char* sql, std::int64_t& value) {
  SqliteStatement stmt;
  if (PrepareStatement(db, sql, stmt) != SQLITE_OK || sqlite3_step(stmt.get()) != SQLITE_ROW)
    return false;
  value = sqlite3_column_int64(stmt.get(), 0);
  return true;
}

std::string QueryText(sqlite3* db, const char* sql) {
  SqliteStatement stmt;
  if (PrepareStatement(db, sql, stmt) != SQLITE_OK || sqlite3_step(stmt.get()) != SQLITE_ROW)
    return {};
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
  return text ? text : "";
}

// How the file's table "block" differs from the store's: the columns it
// has beyond name, id and data (or lacks of them), else its statement.
std::string TableDifference(sqlite3* db) {
  SqliteStatement columns;
  std::string extra, missing = " name id data ";
  if (PrepareStatement(db, "SELECT name FROM pragma_table_xinfo('block')", columns) == SQLITE_OK) {
    while (sqlite3_step(columns.get()) == SQLITE_ROW) {
      const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), 0));
      const std::string column = value ? value : "";
      const auto at = missing.find(" " + column + " ");
      if (at != std::string::npos && !column.empty()) {
        missing.erase(at, column.size() + 1);
      } else {
        extra += (extra.empty() ? "\"" : ", \"") + column + "\"";
      }
    }
  }
  if (!extra.empty()) return "it has the column " + extra + " as well";
  if (missing != " ")
    return "it lacks a column of the store's:" + missing.substr(0, missing.size() - 1);
  return "it is declared as " + QueryText(db, "SELECT sql FROM sqlite_schema WHERE name = 'block'");
}

}  // namespace

std::string OtherApplication(std::int64_t applicationId) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08llX",
                static_cast<unsigned long long>(applicationId) & 0xFFFFFFFFull);
  return std::string("is not a profile store (application_id 0x") + hex + ")" + kMoveAside;
}

std::string UnknownVersion(std::int64_t version) {
  return "is a profile store of an unknown version (user_version " + std::to_string(version) +
         "); use the edition that made it";
}

std::string NotAStore(const std::string& message) {
  return "is not a profile store (" + message + ")" + kMoveAside;
}

std::string NoTable() {
  return std::string("is damaged: the table \"block\" is missing or incomplete") + kMoveAside;
}

std::string HeaderProblem(const unsigned char* header, bool complete) {
  if (!complete || std::memcmp(header, "SQLite format 3", 16) != 0)
    return NotAStore("file is not a database");
  if (BigEndian32(header + 68) != kApplicationId) return OtherApplication(BigEndian32(header + 68));
  if (BigEndian32(header + 60) != kUserVersion) return UnknownVersion(BigEndian32(header + 60));
  return {};
}

// The table "block" as kTableSql declares it, the index SQLite keeps for its
// primary key, and at most the tables SQLite makes for itself. Anything else
// (a trigger that would run on the store's writes, a view, another table,
// index or column) is another program's file, which the store neither reads
// as its own nor writes into.
std::string SchemaProblem(sqlite3* db) {
  SqliteStatement statement;
  if (PrepareStatement(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema", statement) !=
      SQLITE_OK) {
    return NotAStore(sqlite3_errmsg(db));
  }
  sqlite3_stmt* const list = statement.get();
  const auto text = [&](int column) {
    const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(list, column));
    return std::string(value ? value : "");
  };
  bool table = false;
  std::string foreign;
  int rc;
  while ((rc = sqlite3_step(list)) == SQLITE_ROW) {
    const std::string type = text(0), name = text(1), owner = text(2);
    if (type == "table" && name == "block") {
      table = true;
      if (Condensed(text(3)) != Condensed(kTableSql) && foreign.empty()) {
        foreign = "its table \"block\" is not the store's own (" + TableDifference(db) + ")";
      }
      continue;
    }
    if (type == "index" && name == kKeyIndex && owner == "block" &&
        sqlite3_column_type(list, 3) == SQLITE_NULL) {
      continue;
    }
    if (type == "table" && std::find(std::begin(kSqliteTables), std::end(kSqliteTables), name) !=
                               std::end(kSqliteTables)) {
      continue;
    }
    if (foreign.empty()) {
      const bool vowel = !type.empty() && std::strchr("aeiou", type[0]) != nullptr;
      foreign = std::string("it holds ") + (vowel ? "an " : "a ") + type + " \"" + name + "\"";
      if (owner != name) foreign += " on \"" + owner + "\"";
    }
  }
  statement.reset();  // its error, if any, is the connection's then
  if (rc != SQLITE_DONE) return NotAStore(sqlite3_errmsg(db));
  if (!table) return NoTable();
  if (!foreign.empty()) return "is not a profile store: " + foreign + kMoveAside;
  return {};
}

std::string DatabaseProblem(sqlite3* db) {
  std::int64_t appId = 0;
  if (!QueryInt(db, "PRAGMA application_id", appId)) return NotAStore(sqlite3_errmsg(db));
  if (appId != kApplicationId) return OtherApplication(appId);
  std::int64_t version = 0;
  if (!QueryInt(db, "PRAGMA user_version", version) || version != kUserVersion)
    return UnknownVersion(version);
  return SchemaProblem(db);
}

}  // namespace telvane::store::container
