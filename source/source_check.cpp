#include "source/source_check.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/shown_text.h"

namespace {

// The lowest and highest key the person key (a 16-bit number) can hold.
constexpr long long kLowestKey = -32768;
constexpr long long kHighestKey = 32767;

// Opens the recordset with a filter that matches nothing, then closes it.
void OpenEmpty(CRecordset& set) {
  const CString filter = set.m_strFilter;
  const CString sort = set.m_strSort;
  set.m_strFilter = "1 = 0";
  set.m_strSort = "";
  struct Restore {
    CRecordset& set;
    const CString& filter;
    const CString& sort;
    ~Restore() {
      if (set.IsOpen()) set.Close();
      set.m_strFilter = filter;
      set.m_strSort = sort;
    }
  } restore{set, filter, sort};
  if (!set.Open(CRecordset::snapshot, nullptr, CRecordset::none)) {
    throw CDBException(SQL_ERROR, CString("No connection to the data source was made."));
  }
}

// The key as the driver gives it in text, as a number; false when it is none.
bool ParseKey(const char* text, long long& key) {
  errno = 0;
  char* end = nullptr;
  key = std::strtoll(text, &end, 10);
  if (end == text || errno == ERANGE) return false;
  while (*end == ' ') ++end;
  // A driver may give an integral value of a wider column as "12.0".
  if (*end == '.') {
    ++end;
    while (*end == '0') ++end;
  }
  return *end == '\0';
}

// Runs `sql` on the connection the recordset keeps and hands every row's
// columns to `row` as text (nullopt for NULL): every driver gives any number
// so, however wide.
template <class Row>
void ForEachRow(CRecordset& set, const std::string& sql, int columns, Row row) {
  if (set.m_pDatabase == nullptr || !set.m_pDatabase->IsOpen()) {
    throw CDBException(SQL_ERROR, CString("The database connection is not open."));
  }
  telvane::db::StmtHandle statement;
  SQLRETURN rc = statement.Allocate(set.m_pDatabase->m_hdbc);
  telvane::db::Check(rc, SQL_HANDLE_DBC, set.m_pDatabase->m_hdbc);
  const SQLHSTMT hstmt = statement.Get();
  std::string text = sql;
  rc = SQLExecDirect(hstmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
  telvane::db::Check(rc, SQL_HANDLE_STMT, hstmt);
  std::vector<std::array<char, 64>> values(static_cast<std::size_t>(columns));
  std::vector<SQLLEN> lengths(static_cast<std::size_t>(columns));
  for (int c = 0; c < columns; ++c) {
    rc = SQLBindCol(hstmt, static_cast<SQLUSMALLINT>(c + 1), SQL_C_CHAR, values[c].data(),
                    static_cast<SQLLEN>(values[c].size()), &lengths[c]);
    telvane::db::Check(rc, SQL_HANDLE_STMT, hstmt);
  }
  std::vector<std::optional<std::string>> fields(static_cast<std::size_t>(columns));
  while ((rc = SQLFetch(hstmt)) != SQL_NO_DATA) {
    telvane::db::Check(rc, SQL_HANDLE_STMT, hstmt);
    for (int c = 0; c < columns; ++c) {
      if (lengths[c] == SQL_NULL_DATA) {
        fields[c].reset();
      } else {
        // A value longer than the buffer arrives cut; it is no key then anyway.
        fields[c] = std::string(values[c].data(), strnlen(values[c].data(), values[c].size()));
      }
    }
    row(fields);
  }
}

// The key text as a person key; false when it is none.
bool AsPersonKey(const std::optional<std::string>& text, long long& key) {
  return text && text->size() < 63 && ParseKey(text->c_str(), key) && key >= kLowestKey &&
         key <= kHighestKey;
}

}  // namespace

void CheckSourceTables(std::initializer_list<CRecordset*> sets) {
  // A recordset's errors name its table (and the column where it is known).
  for (CRecordset* set : sets) OpenEmpty(*set);
}

PersonKeys ReadPersonKeys(CAccPISet& persons) {
  std::map<long long, int> given;       // key -> persons with it
  std::map<std::string, int> unusable;  // key text outside the range or no number -> persons
  int withoutKey = 0;
  ForEachRow(persons, "SELECT PPNum FROM " + persons.GetDefaultSQL().str(), 1,
             [&](const std::vector<std::optional<std::string>>& row) {
               long long key = 0;
               if (!row[0]) {
                 ++withoutKey;
               } else if (AsPersonKey(row[0], key)) {
                 ++given[key];
               } else {
                 ++unusable[*row[0]];
               }
             });
  PersonKeys result;
  for (const auto& entry : given) result.keys.insert(entry.first);

  // Every key is named, however many: the message is all there is of a
  // refused run, and the user needs each to mend the source.
  std::string& problems = result.problems;
  auto name = [&](const std::string& line) { problems += "\n  " + line; };
  auto persons_ = [](int n) {
    return n == 1 ? std::string("1 person") : std::to_string(n) + " persons";
  };
  for (const auto& [key, count] : unusable) {
    name("PPNum " + ShownText(key) + ": outside -32768 to 32767 or not a whole number (" +
         persons_(count) + ")");
  }
  for (const auto& [key, count] : given) {
    if (count > 1) name("PPNum " + std::to_string(key) + ": given to " + persons_(count));
  }
  if (withoutKey > 0) name("no PPNum: " + persons_(withoutKey));
  if (problems.empty()) return result;
  problems =
      "The person table \"" + persons.GetDefaultSQL().str() +
      "\" has keys that cannot tell its persons apart, so their rows in the other tables could "
      "reach the wrong person:" +
      problems + "\nGive every person a key of its own from -32768 to 32767 (in \"" +
      persons.GetDefaultSQL().str() +
      "\" and in the rows of the other five tables that belong to that person), then convert "
      "again. Nothing was converted.";
  return result;
}

std::vector<OrphanRows> FindOrphanRows(CAccPISet& persons, const std::set<long long>& keys,
                                       std::initializer_list<CRecordset*> children) {
  // One plain grouped query per table, which every driver takes: each key
  // of the table with its row count. The rows of no person are then put in
  // one order whatever order the driver gives the groups in: those without
  // a key first, then the keys by number, then keys that are no number.
  std::vector<OrphanRows> orphans;
  for (CRecordset* child : children) {
    const std::string table = child->GetDefaultSQL().str();
    std::vector<OrphanRows> found;
    ForEachRow(
        persons, "SELECT PPNum, COUNT(*) FROM " + table + " GROUP BY PPNum", 2,
        [&](const std::vector<std::optional<std::string>>& row) {
          long long key = 0;
          if (AsPersonKey(row[0], key) && keys.count(key) != 0) return;
          found.push_back({table, row[0].value_or(""), row[1] ? std::atol(row[1]->c_str()) : 0});
        });
    auto rank = [](const OrphanRows& o) {
      long long key = 0;
      if (o.key.empty()) return std::make_tuple(0, 0LL, std::string());
      if (o.key.size() < 63 && ParseKey(o.key.c_str(), key))
        return std::make_tuple(1, key, std::string());
      return std::make_tuple(2, 0LL, o.key);
    };
    std::stable_sort(found.begin(), found.end(),
                     [&](const OrphanRows& a, const OrphanRows& b) { return rank(a) < rank(b); });
    orphans.insert(orphans.end(), found.begin(), found.end());
  }
  return orphans;
}
