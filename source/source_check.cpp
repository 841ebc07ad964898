#include "source/source_check.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>
#include <cstring>

namespace {

// The lowest and highest key the person key (a 16-bit number) can hold.
constexpr long long kLowestKey = -32768;
constexpr long long kHighestKey = 32767;
// Keys named in a message at most; the rest are counted.
constexpr int kKeysNamed = 20;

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

}  // namespace

void CheckSourceTables(std::initializer_list<CRecordset*> sets) {
  for (CRecordset* set : sets) {
    try {
      OpenEmpty(*set);
    } catch (const CDBException& e) {
      throw CDBException(e.m_nRetCode, e.GetErrorMessage() + "\nThe table \"" + set->GetDefaultSQL() +
                                           "\" of the data source cannot be read as the conversion needs it.");
    }
  }
}

std::string CheckPersonKeys(CAccPISet& persons) {
  if (persons.m_pDatabase == nullptr || !persons.m_pDatabase->IsOpen()) {
    throw CDBException(SQL_ERROR, CString("The database connection is not open."));
  }
  telvane::db::StmtHandle statement;
  SQLRETURN rc = statement.Allocate(persons.m_pDatabase->m_hdbc);
  if (!SQL_SUCCEEDED(rc)) ThrowDBExceptionFor(rc, SQL_HANDLE_DBC, persons.m_pDatabase->m_hdbc);
  const SQLHSTMT hstmt = statement.Get();
  std::string sql = "SELECT PPNum FROM " + persons.GetDefaultSQL().str();
  rc = SQLExecDirect(hstmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS);
  if (!SQL_SUCCEEDED(rc)) ThrowDBExceptionFor(rc, SQL_HANDLE_STMT, hstmt);
  // As text: every driver gives any number so, however wide.
  char text[64] = {};
  SQLLEN length = 0;
  rc = SQLBindCol(hstmt, 1, SQL_C_CHAR, text, sizeof text, &length);
  if (!SQL_SUCCEEDED(rc)) ThrowDBExceptionFor(rc, SQL_HANDLE_STMT, hstmt);

  std::map<long long, int> given;      // key -> persons with it
  std::map<std::string, int> unusable; // key text outside the range or no number -> persons
  int withoutKey = 0;
  while ((rc = SQLFetch(hstmt)) != SQL_NO_DATA) {
    if (!SQL_SUCCEEDED(rc)) ThrowDBExceptionFor(rc, SQL_HANDLE_STMT, hstmt);
    if (length == SQL_NULL_DATA) {
      ++withoutKey;
      continue;
    }
    long long key = 0;
    if (length >= static_cast<SQLLEN>(sizeof text) || length < 0 || !ParseKey(text, key) ||
        key < kLowestKey || key > kHighestKey) {
      ++unusable[std::string(text, strnlen(text, sizeof text))];
    } else {
      ++given[key];
    }
  }

  std::string problems;
  int named = 0;
  int unnamed = 0;
  auto name = [&](const std::string& line) {
    if (named < kKeysNamed) {
      problems += "\n  " + line;
      ++named;
    } else {
      ++unnamed;
    }
  };
  auto persons_ = [](int n) { return n == 1 ? std::string("1 person") : std::to_string(n) + " persons"; };
  for (const auto& [key, count] : unusable) {
    name("PPNum " + key + ": outside -32768 to 32767 or not a whole number (" + persons_(count) + ")");
  }
  for (const auto& [key, count] : given) {
    if (count > 1) name("PPNum " + std::to_string(key) + ": given to " + persons_(count));
  }
  if (withoutKey > 0) name("no PPNum: " + persons_(withoutKey));
  if (problems.empty()) return {};
  if (unnamed > 0) problems += "\n  and " + std::to_string(unnamed) + " more";
  return "The person table \"" + persons.GetDefaultSQL().str() +
         "\" has keys that cannot tell its persons apart, so their rows in the other tables could "
         "reach the wrong person:" +
         problems +
         "\nGive every person a key of its own from -32768 to 32767 (in \"" +
         persons.GetDefaultSQL().str() +
         "\" and in the rows of the other five tables that belong to that person), then convert "
         "again. Nothing was converted.";
}
