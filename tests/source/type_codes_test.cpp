// The type codes a Unicode or ODBC 3 driver reports for the same columns:
// SQL_WCHAR, SQL_WVARCHAR and SQL_WLONGVARCHAR for text, SQL_TYPE_DATE,
// SQL_TYPE_TIME and SQL_TYPE_TIMESTAMP for dates. No driver here reports them
// to the converter, so a recordset whose column description step (the one
// test double) turns the SQLite driver's codes into their twins reads the
// real driver's data; it must read what the plain recordset reads.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "demo/source_tables.h"
#include "source/acc_sets.h"
#include "tests/support/odbc_source.h"

namespace {

using telvane::kSourceSchemaSql;
using telvane::test::OdbcSource;

// The recordset Set with the column types the driver reports replaced by
// those of `twins`.
template <class Set>
class Reported : public Set {
 public:
  explicit Reported(std::map<SQLSMALLINT, SQLSMALLINT> twins)
      : Set(nullptr), twins_(std::move(twins)) {}
  void DescribeColumn(SQLUSMALLINT nColumn, CRecordset::ColumnInfo& info) override {
    Set::DescribeColumn(nColumn, info);
    if (auto twin = twins_.find(info.nSQLType); twin != twins_.end()) info.nSQLType = twin->second;
  }

 private:
  std::map<SQLSMALLINT, SQLSMALLINT> twins_;
};

const std::map<SQLSMALLINT, SQLSMALLINT> kWide = {
    {SQL_CHAR, SQL_WCHAR}, {SQL_VARCHAR, SQL_WVARCHAR}, {SQL_LONGVARCHAR, SQL_WLONGVARCHAR}};
const std::map<SQLSMALLINT, SQLSMALLINT> kOdbc3Dates = {
    {SQL_DATE, SQL_TYPE_DATE}, {SQL_TIME, SQL_TYPE_TIME}, {SQL_TIMESTAMP, SQL_TYPE_TIMESTAMP}};

bool SameDate(const TIMESTAMP_STRUCT& a, const TIMESTAMP_STRUCT& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second && a.fraction == b.fraction;
}

// Characters beyond ASCII, a fixed-width text, a long text, a date, a time of
// day alone, a timestamp and NULLs.
const char kRows[] = R"sql(
CREATE TABLE Kinds (PPNum smallint, PPCHNum integer, PPCHCondition char(20), PPCHComment text,
                    PPCHStartDate date, PPCHDiagDate time, PPCHEndDate timestamp);
INSERT INTO Kinds VALUES (1, 10, 'Migräne', 'Ω and € and ' || printf('%.200c', 'x'), '1990-02-28',
                          '13:45:10', '2001-12-31 23:59:58');
INSERT INTO Kinds VALUES (2, 20, NULL, NULL, NULL, NULL, NULL);
)sql";

class KindsSet : public CAccCHSet {
 public:
  using CAccCHSet::CAccCHSet;
  CString GetDefaultSQL() override { return CString("Kinds"); }
};

TEST(TypeCodes, WideTextAndOdbc3DatesReadAsThePlainCodes) {
  OdbcSource source(std::string(kSourceSchemaSql) + kRows);
  for (const auto* twins : {&kWide, &kOdbc3Dates}) {
    KindsSet plain(nullptr);
    Reported<KindsSet> reported(*twins);
    plain.m_strSort = reported.m_strSort = "PPNum";
    ASSERT_TRUE(plain.Open());
    ASSERT_TRUE(reported.Open());
    // The double does report the twin codes.
    for (int column = 3; column <= 7; ++column) {
      const SQLSMALLINT code = plain.GetColumnInfo(column)->nSQLType;
      const SQLSMALLINT seen = reported.GetColumnInfo(column)->nSQLType;
      EXPECT_EQ(seen, twins->count(code) != 0 ? twins->at(code) : code) << column;
    }
    int rows = 0;
    while (!plain.IsEOF()) {
      ASSERT_FALSE(reported.IsEOF());
      ++rows;
      EXPECT_EQ(reported.m_PPCHCondition.str(), plain.m_PPCHCondition.str());
      EXPECT_EQ(reported.m_PPCHComment.str(), plain.m_PPCHComment.str());
      EXPECT_TRUE(SameDate(reported.m_PPCHStartDate, plain.m_PPCHStartDate));
      EXPECT_TRUE(SameDate(reported.m_PPCHDiagDate, plain.m_PPCHDiagDate));
      EXPECT_TRUE(SameDate(reported.m_PPCHEndDate, plain.m_PPCHEndDate));
      EXPECT_EQ(reported.IsFieldNull(&reported.m_PPCHCondition),
                plain.IsFieldNull(&plain.m_PPCHCondition));
      EXPECT_EQ(reported.IsFieldNull(&reported.m_PPCHDiagDate),
                plain.IsFieldNull(&plain.m_PPCHDiagDate));
      plain.MoveNext();
      reported.MoveNext();
    }
    EXPECT_TRUE(reported.IsEOF());
    EXPECT_EQ(rows, 2);
  }
  // The first row as it stands in the source (Windows-1252 in the members).
  KindsSet set(nullptr);
  set.m_strSort = "PPNum";
  ASSERT_TRUE(set.Open());
  EXPECT_EQ(set.m_PPCHCondition.str().substr(0, 7), "Migr\xe4ne");
  EXPECT_EQ(set.m_PPCHComment.str().substr(0, 12), "? and \x80 and ");
  EXPECT_EQ(set.m_PPCHStartDate.year, 1990);
  EXPECT_EQ(set.m_PPCHEndDate.second, 58);
}

// A twin code is still refused where another kind is read, and named.
TEST(TypeCodes, ATwinCodeOfAnotherKindIsRefusedByName) {
  OdbcSource source(std::string(kSourceSchemaSql) + R"sql(
CREATE TABLE WideKey (PPNum varchar(5), PPCHNum integer, PPCHCondition text, PPCHComment text,
                      PPCHStartDate date, PPCHDiagDate date, PPCHEndDate date);
CREATE TABLE DateText (PPNum smallint, PPCHNum integer, PPCHCondition date, PPCHComment text,
                       PPCHStartDate date, PPCHDiagDate date, PPCHEndDate date);
)sql");
  class SwappedSet : public Reported<CAccCHSet> {
   public:
    SwappedSet(std::map<SQLSMALLINT, SQLSMALLINT> twins, const char* table)
        : Reported<CAccCHSet>(std::move(twins)), table_(table) {}
    CString GetDefaultSQL() override { return CString(table_); }

   private:
    const char* table_;
  };
  struct Case {
    const std::map<SQLSMALLINT, SQLSMALLINT>* twins;
    const char* table;
    const char* named;
  };
  for (
      const Case& c :
      {Case{
           &kWide, "WideKey",
           "The column \"PPNum\" of \"WideKey\" is of the SQL type WVARCHAR; it is read as a 16-bit integer"},
       Case{
           &kOdbc3Dates, "DateText",
           "The column \"PPCHCondition\" of \"DateText\" is of the SQL type DATE; it is read as text"}}) {
    SwappedSet set(*c.twins, c.table);
    try {
      set.Open();
      ADD_FAILURE() << "opened";
    } catch (const CDBException& e) {
      EXPECT_EQ(e.m_nRetCode, AFX_SQL_ERROR_FIELD_SCHEMA_MISMATCH);
      EXPECT_NE(e.m_strError.str().find(c.named), std::string::npos) << e.m_strError.str();
    }
  }
}

}  // namespace
