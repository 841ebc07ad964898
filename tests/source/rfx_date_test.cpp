// The date exchange: how it reads the driver's text of a date, and the
// operations that the read-only recordsets never start (parameters, marking
// for adding and updating, value lists, setting NULL, field information),
// run through the exchange context on real statements.
#include "source/rfx_date.h"

#include <gtest/gtest.h>

#include <string>

#include "db/recordset.h"
#include "demo/source_tables.h"
#include "source/acc_sets.h"
#include "tests/support/odbc_source.h"

namespace {

using telvane::test::OdbcSource;

TIMESTAMP_STRUCT Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  TIMESTAMP_STRUCT d{};
  d.year = static_cast<SQLSMALLINT>(year);
  d.month = static_cast<SQLUSMALLINT>(month);
  d.day = static_cast<SQLUSMALLINT>(day);
  d.hour = static_cast<SQLUSMALLINT>(hour);
  d.minute = static_cast<SQLUSMALLINT>(minute);
  d.second = static_cast<SQLUSMALLINT>(second);
  return d;
}

// A time of day alone: year, month and day 0.
TIMESTAMP_STRUCT Time(int hour, int minute, int second, unsigned fraction) {
  TIMESTAMP_STRUCT d = Date(0, 0, 0, hour, minute, second);
  d.fraction = fraction;
  return d;
}

bool Same(const TIMESTAMP_STRUCT& a, const TIMESTAMP_STRUCT& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second && a.fraction == b.fraction;
}

// Two date columns and one date parameter.
class CDateProbeSet : public CRecordset {
 public:
  CDateProbeSet() : CRecordset(nullptr) {
    m_nFields = 2;
    m_nParams = 1;
  }
  TIMESTAMP_STRUCT m_a{};
  TIMESTAMP_STRUCT m_b{};
  TIMESTAMP_STRUCT m_p{};

  CString GetDefaultConnect() override { return CString(kSourceConnect); }
  CString GetDefaultSQL() override { return CString("SELECT a, b FROM T WHERE a = ?"); }
  void DoFieldExchange(CFieldExchange* pFX) override {
    pFX->SetFieldType(CFieldExchange::outputColumn);
    RFX_Date(pFX, "a", m_a);
    RFX_Date(pFX, "b", m_b);
    pFX->SetFieldType(CFieldExchange::param);
    RFX_Date(pFX, "p", m_p);
  }
};

// The driver sends a timestamp parameter as "YYYY-MM-DD hh:mm:ss.fff": the
// stored texts have that form so that they compare equal.
const char kProbeSql[] = R"sql(
CREATE TABLE T (a timestamp, b date);
INSERT INTO T VALUES ('2020-01-02 03:04:05.000', '1999-12-31');
INSERT INTO T VALUES ('2021-06-07 08:09:10.000', NULL);
)sql";

// The indicator slot of result column nField.
SQLLEN IndicatorOf(CRecordset& rs, UINT nField) {
  CFieldExchange fx(CFieldExchange::Fixup, &rs);
  fx.SetFieldType(CFieldExchange::outputColumn);
  UINT n = 0;
  for (UINT i = 0; i < nField; ++i) fx.IsFieldType(&n);
  return *rs.GetFieldLength(&fx);
}

// A second statement on the recordset's connection.
struct Statement {
  explicit Statement(CRecordset& rs) {
    EXPECT_TRUE(SQL_SUCCEEDED(handle.Allocate(rs.m_pDatabase->m_hdbc)));
  }
  HSTMT get() const { return handle.Get(); }
  // Runs sql with the parameters bound and reads its first row as texts.
  std::vector<std::string> Row(const char* sql, int columns) {
    std::vector<std::string> out;
    SQLRETURN rc =
        SQLExecDirect(get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS);
    EXPECT_TRUE(SQL_SUCCEEDED(rc))
        << CDBException(rc, SQL_HANDLE_STMT, get()).GetErrorMessage().str();
    EXPECT_TRUE(SQL_SUCCEEDED(SQLFetch(get())));
    for (int i = 1; i <= columns; ++i) {
      char text[64] = {};
      SQLLEN length = 0;
      SQLGetData(get(), static_cast<SQLUSMALLINT>(i), SQL_C_CHAR, text, sizeof text, &length);
      out.push_back(length == SQL_NULL_DATA ? "NULL" : text);
    }
    SQLFreeStmt(get(), SQL_CLOSE);
    return out;
  }
  telvane::db::StmtHandle handle;
};

// One date, one timestamp and one time column per row, read in the order of k.
class CDateKindsSet : public CRecordset {
 public:
  CDateKindsSet() : CRecordset(nullptr) {
    m_nFields = 3;
    m_strSort = "k";
  }
  TIMESTAMP_STRUCT m_d{};
  TIMESTAMP_STRUCT m_ts{};
  TIMESTAMP_STRUCT m_t{};

  CString GetDefaultConnect() override { return CString(kSourceConnect); }
  CString GetDefaultSQL() override { return CString("D"); }
  void DoFieldExchange(CFieldExchange* pFX) override {
    pFX->SetFieldType(CFieldExchange::outputColumn);
    RFX_Date(pFX, "d", m_d);
    RFX_Date(pFX, "ts", m_ts);
    RFX_Date(pFX, "t", m_t);
  }
};

// Converted to SQL_C_TIMESTAMP, the SQLite driver gives year, month and day 0
// for "30.11.1952", "unknown", "" or 12345, keeps 2001-02-30, 2001-13-01 and
// the hour 25 as they are, and puts today's date before a time alone; it
// raises no error for any of them. Read from its text, in a date, timestamp
// or time column alike, each is a day of the calendar, a time of day alone,
// or a text that is no date.
TEST(RfxDate, DateColumnsAreReadFromTheDriversText) {
  using Fact = CRecordset::FieldFacts::Date;
  struct Case {
    std::string stored;  // SQL expression
    Fact fact;
    TIMESTAMP_STRUCT value;
    std::string sourceText;
  };
  const TIMESTAMP_STRUCT none{};
  const std::string x100(100, 'x');
  const Case cases[] = {
      {"'1952-11-30'", Fact::kValid, Date(1952, 11, 30), ""},
      {"'1899-12-30'", Fact::kValid, Date(1899, 12, 30), ""},  // Access's zero date is a date
      {"'1899-12-30 10:15:00'", Fact::kValid, Date(1899, 12, 30, 10, 15), ""},
      {"'1850-06-01'", Fact::kValid, Date(1850, 6, 1), ""},
      {"'2000-02-29'", Fact::kValid, Date(2000, 2, 29), ""},
      {"'2001-2-3T4:05'", Fact::kValid, Date(2001, 2, 3, 4, 5), ""},
      {"'9999-12-31 23:59:59'", Fact::kValid, Date(9999, 12, 31, 23, 59, 59), ""},
      {"NULL", Fact::kNull, {}, ""},
      {"''", Fact::kNull, {}, ""},  // an empty field of a text export
      {"'30.11.1952'", Fact::kUnreadable, none, "30.11.1952"},
      {"'2001-02-30'", Fact::kUnreadable, none, "2001-02-30"},
      {"'1900-02-29'", Fact::kUnreadable, none, "1900-02-29"},  // 1900 is no leap year
      {"'2001-04-31'", Fact::kUnreadable, none, "2001-04-31"},
      {"'2001-13-01'", Fact::kUnreadable, none, "2001-13-01"},
      {"'0000-01-01'", Fact::kUnreadable, none, "0000-01-01"},
      {"'1952-11-30 25:00:00'", Fact::kUnreadable, none, "1952-11-30 25:00:00"},
      {"'1952-11-30 10:60'", Fact::kUnreadable, none, "1952-11-30 10:60"},
      {"'1952-11-30 '", Fact::kUnreadable, none, "1952-11-30 "},
      {"'2001-02-03 04:05:06.1234567891'", Fact::kUnreadable, none,
       "2001-02-03 04:05:06.1234567891"},
      {"'unknown'", Fact::kUnreadable, none, "unknown"},
      {"12345", Fact::kUnreadable, none, "12345"},
      // A time of day alone: no date, never the driver's current date.
      {"'10:15:00'", Fact::kTimeOnly, Date(0, 0, 0, 10, 15), "10:15:00"},
      {"'7:05'", Fact::kTimeOnly, Date(0, 0, 0, 7, 5), "7:05"},
      {"'23:59:59.5'", Fact::kTimeOnly, Time(23, 59, 59, 500000000), "23:59:59.5"},
      {"'24:00:00'", Fact::kUnreadable, none, "24:00:00"},
      {"'10:5'", Fact::kUnreadable, none, "10:5"},
      {"'10:15:00 pm'", Fact::kUnreadable, none, "10:15:00 pm"},
      {"'M\xC3\xA4rz 1952'", Fact::kUnreadable, none, "M\xE4rz 1952"},  // in Windows-1252
      {"'1952-11-30' || '" + x100 + "'", Fact::kUnreadable, none,
       "1952-11-30" + x100.substr(0, 54) + "..."},
  };
  std::string sql = "CREATE TABLE D (k integer, d date, ts timestamp, t time);";
  int k = 0;
  for (const Case& c : cases) {
    const std::string& v = c.stored;
    sql += "INSERT INTO D VALUES (" + std::to_string(++k) + ", " + v + ", " + v + ", " + v + ");";
  }
  OdbcSource source(sql);
  CDateKindsSet rs;
  ASSERT_TRUE(rs.Open());
  for (const Case& c : cases) {
    ASSERT_FALSE(rs.IsEOF());
    SCOPED_TRACE(c.stored);
    for (TIMESTAMP_STRUCT* member : {&rs.m_d, &rs.m_ts, &rs.m_t}) {
      const CRecordset::FieldFacts* facts = rs.GetFieldFacts(member);
      ASSERT_NE(facts, nullptr);
      EXPECT_EQ(facts->date, c.fact);
      EXPECT_EQ(facts->sourceText, c.sourceText);
      if (c.fact == Fact::kNull) {
        EXPECT_TRUE(IsPseudoNullDate(*member));
      } else {
        EXPECT_TRUE(Same(*member, c.value))
            << member->year << "-" << member->month << "-" << member->day;
      }
      EXPECT_EQ(rs.IsFieldNull(member), c.fact == Fact::kNull);
    }
    rs.MoveNext();
  }
  EXPECT_TRUE(rs.IsEOF());
}

TEST(RfxDate, PseudoNullIsAllSevenFields) {
  TIMESTAMP_STRUCT d = Date(2001, 2, 3);
  EXPECT_FALSE(IsPseudoNullDate(d));
  SetPseudoNullDate(d);
  EXPECT_TRUE(IsPseudoNullDate(d));
  EXPECT_EQ(d.year, 99);
  EXPECT_EQ(d.second, 99);
  EXPECT_EQ(d.fraction, 99u);
  d.fraction = 99 + 65536;  // compared as a whole 32-bit value
  EXPECT_FALSE(IsPseudoNullDate(d));
}

TEST(RfxDate, ParameterIsBoundAndSentAsNull) {
  OdbcSource source(kProbeSql);
  CDateProbeSet rs;
  rs.m_p = Date(2021, 6, 7, 8, 9, 10);
  ASSERT_TRUE(rs.Open());
  EXPECT_TRUE(Same(rs.m_a, Date(2021, 6, 7, 8, 9, 10)));
  EXPECT_TRUE(IsPseudoNullDate(rs.m_b));
  EXPECT_TRUE(rs.IsFieldNull(&rs.m_b));
  EXPECT_FALSE(rs.IsFieldNull(&rs.m_a));
  rs.MoveNext();
  EXPECT_TRUE(rs.IsEOF());
  rs.Close();

  // A parameter set NULL holds the pseudo-null and is sent as NULL: no row.
  rs.SetFieldNull(&rs.m_p, TRUE);
  EXPECT_TRUE(IsPseudoNullDate(rs.m_p));
  ASSERT_TRUE(rs.Open());
  EXPECT_TRUE(rs.IsBOF() && rs.IsEOF());
  EXPECT_TRUE(IsPseudoNullDate(rs.m_a));
  EXPECT_EQ(IndicatorOf(rs, 1), SQL_NULL_DATA);
}

TEST(RfxDate, MarkForAddNewAndUpdateSetTheFlags) {
  OdbcSource source(kProbeSql);
  CDateProbeSet rs;
  rs.m_p = Date(2020, 1, 2, 3, 4, 5);
  ASSERT_TRUE(rs.Open());
  auto run = [&](UINT op) {
    CFieldExchange fx(op, &rs);
    rs.DoFieldExchange(&fx);
  };
  // b not dirty, pseudo-null and NULL: untouched; a with a value: dirty, not NULL.
  SetPseudoNullDate(rs.m_b);
  rs.SetFieldFlags(2, AFX_SQL_FIELD_FLAG_NULL, CFieldExchange::outputColumn);
  rs.SetFieldFlags(1, AFX_SQL_FIELD_FLAG_NULL, CFieldExchange::outputColumn);
  run(CFieldExchange::MarkForAddNew);
  EXPECT_TRUE(rs.IsFieldDirty(&rs.m_a));
  EXPECT_FALSE(rs.IsFieldNull(&rs.m_a));
  EXPECT_FALSE(rs.IsFieldDirty(&rs.m_b));
  EXPECT_TRUE(rs.IsFieldNull(&rs.m_b));
  // A dirty field keeps its flags whatever it holds.
  rs.SetFieldDirty(&rs.m_b, TRUE);
  rs.ClearFieldFlags(2, AFX_SQL_FIELD_FLAG_NULL, CFieldExchange::outputColumn);
  run(CFieldExchange::MarkForAddNew);
  EXPECT_TRUE(rs.IsFieldDirty(&rs.m_b));
  EXPECT_FALSE(rs.IsFieldNull(&rs.m_b));

  // Preparing an update: the pseudo-null makes the field NULL, a value not.
  rs.SetFieldFlags(1, AFX_SQL_FIELD_FLAG_NULL, CFieldExchange::outputColumn);
  run(CFieldExchange::MarkForUpdate);
  EXPECT_FALSE(rs.IsFieldNull(&rs.m_a));
  EXPECT_TRUE(rs.IsFieldNull(&rs.m_b));
  EXPECT_TRUE(IsPseudoNullDate(rs.m_b));
}

TEST(RfxDate, ValueListsBindDirtyFieldsOnAStatement) {
  OdbcSource source(kProbeSql);
  CDateProbeSet rs;
  rs.m_p = Date(2020, 1, 2, 3, 4, 5);
  ASSERT_TRUE(rs.Open());
  SetPseudoNullDate(rs.m_b);
  {
    CFieldExchange fx(CFieldExchange::MarkForUpdate, &rs);
    rs.DoFieldExchange(&fx);
  }
  struct Case {
    UINT op;
    bool bothDirty;
    const char* text;
  };
  const Case cases[] = {
      {CFieldExchange::Value, true, "?,?,"},
      {CFieldExchange::NameValue, true, "\"a\"=?,\"b\"=?,"},
      {CFieldExchange::NameValue, false, "\"b\"=?,"},
      {CFieldExchange::Value, false, "?,"},
  };
  for (const Case& c : cases) {
    rs.SetFieldDirty(nullptr, FALSE);
    if (c.bothDirty) rs.SetFieldDirty(&rs.m_a, TRUE);
    rs.SetFieldDirty(&rs.m_b, TRUE);
    Statement statement(rs);
    CString text;
    CFieldExchange fx(c.op, &rs);
    fx.m_pstr = &text;
    fx.m_lpszSeparator = ",";
    fx.m_hstmt = statement.get();
    rs.DoFieldExchange(&fx);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(fx.m_nParamFields, c.bothDirty ? 2u : 1u);
    // The bound parameters carry a's value and b's NULL (indicator -1).
    if (c.bothDirty) {
      EXPECT_EQ(
          statement.Row(
              "SELECT x = a, y IS NULL FROM T, (SELECT ? AS x, ? AS y) WHERE b IS NOT NULL", 2),
          (std::vector<std::string>{"1", "1"}));
    } else {
      EXPECT_EQ(statement.Row("SELECT ? IS NULL", 1), (std::vector<std::string>{"1"}));
    }
    EXPECT_EQ(IndicatorOf(rs, 2), SQL_NULL_DATA);
  }
}

TEST(RfxDate, SetFieldNullOnAllResultFieldsOrOne) {
  OdbcSource source(kProbeSql);
  CDateProbeSet rs;
  rs.m_p = Date(2020, 1, 2, 3, 4, 5);
  ASSERT_TRUE(rs.Open());
  const TIMESTAMP_STRUCT param = rs.m_p;

  rs.SetFieldNull(nullptr, TRUE);
  EXPECT_TRUE(IsPseudoNullDate(rs.m_a));
  EXPECT_TRUE(IsPseudoNullDate(rs.m_b));
  EXPECT_EQ(IndicatorOf(rs, 1), SQL_NULL_DATA);
  EXPECT_EQ(IndicatorOf(rs, 2), SQL_NULL_DATA);
  EXPECT_TRUE(rs.IsFieldNull(&rs.m_a));
  EXPECT_TRUE(Same(rs.m_p, param));  // parameters are no result fields

  rs.m_a = Date(2010, 10, 10);
  rs.SetFieldNull(nullptr, FALSE);
  EXPECT_TRUE(Same(rs.m_a, Date(2010, 10, 10)));
  EXPECT_TRUE(IsPseudoNullDate(rs.m_b));  // contents stay as they are
  EXPECT_EQ(IndicatorOf(rs, 1), 16);
  EXPECT_EQ(IndicatorOf(rs, 2), 16);
  EXPECT_FALSE(rs.IsFieldNull(nullptr));

  CFieldExchange fx(CFieldExchange::SetFieldNull, &rs, &rs.m_b);
  fx.m_bField = TRUE;
  rs.DoFieldExchange(&fx);
  EXPECT_TRUE(fx.m_bFieldFound);
  EXPECT_EQ(IndicatorOf(rs, 1), 16);
  EXPECT_EQ(IndicatorOf(rs, 2), SQL_NULL_DATA);
  EXPECT_TRUE(Same(rs.m_a, Date(2010, 10, 10)));
}

TEST(RfxDate, FieldInformationByAddressAndByNumber) {
  OdbcSource source(telvane::kSourceSchemaSql);
  CAccCHSet ch(nullptr);
  ASSERT_TRUE(ch.Open());
  struct Case {
    bool byAddress;
    void* pv;
    int nField;
    const char* name;
    int dataType;
    DWORD size;
  };
  const Case cases[] = {
      {true, &ch.m_PPCHDiagDate, 5, "PPCHDiagDate", AFX_RFX_DATE, 16},
      {false, nullptr, 4, "PPCHStartDate", AFX_RFX_DATE, 16},
      {false, nullptr, 6, "PPCHEndDate", AFX_RFX_DATE, 16},
      {false, nullptr, 0, "PPNum", AFX_RFX_INT, 2},
      {true, &ch.m_PPCHComment, 3, "PPCHComment", AFX_RFX_TEXT, 255},
  };
  for (const Case& c : cases) {
    CFieldInfo info;
    info.pv = c.pv;
    info.nField = c.byAddress ? -1 : c.nField;
    CFieldExchange fx(
        c.byAddress ? CFieldExchange::GetFieldInfoValue : CFieldExchange::GetFieldInfoOrdinal, &ch);
    fx.m_pfi = &info;
    ch.DoFieldExchange(&fx);
    EXPECT_TRUE(fx.m_bFieldFound) << c.name;
    EXPECT_EQ(info.nField, c.nField);
    EXPECT_EQ(info.strName, c.name);
    EXPECT_EQ(info.nDataType, c.dataType);
    EXPECT_EQ(info.dwSize, c.size) << c.name;
  }
}

}  // namespace
