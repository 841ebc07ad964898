// The six source recordsets against the real driver manager and SQLite ODBC
// driver: column wiring, NULL values of every kind, empty results, sort and
// filter, type mismatches, truncation, missing tables, a missing data
// source, and the conversion of texts into Windows-1252.
#include "source/acc_sets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "db/text_encoding.h"
#include "demo/source_tables.h"
#include "tests/support/odbc_source.h"

namespace {

using telvane::kSourceSchemaSql;
using telvane::test::OdbcSource;

// Runs the six recordsets through the real ODBC stack and checks what reaches their members and
// their exceptions. Most tests create an OdbcSource from SQL text, put sort, filter or handler on
// a recordset, open it and compare the members, which already hold the first row once Open
// returns. The source object has to outlive the recordsets reading from it, so it is declared
// first. Failures are caught as CDBException and judged by code and text. Tests of odd column
// types or missing objects write their own CREATE TABLE instead of the shared schema that is put
// before the rows here.
std::string WithRows(const std::string& rows) { return std::string(kSourceSchemaSql) + rows; }

// The time parts default to 0, so a call with three numbers also asserts that a column holding
// just a date leaves no stray time behind. The fraction counts billionths of a second, as ODBC
// defines it. EXPECT rather than ASSERT lets one run show every part that differs.
void ExpectDate(const TIMESTAMP_STRUCT& d, int year, int month, int day, int hour = 0,
                int minute = 0, int second = 0, unsigned fraction = 0) {
  EXPECT_EQ(d.year, year);
  EXPECT_EQ(d.month, month);
  EXPECT_EQ(d.day, day);
  EXPECT_EQ(d.hour, hour);
  EXPECT_EQ(d.minute, minute);
  EXPECT_EQ(d.second, second);
  EXPECT_EQ(d.fraction, fraction);
}

// A NULL date is stored as 99 in all seven parts. Month 99 and day 99 occur in no calendar, so the
// marker cannot collide with a real date.
void ExpectPseudoNull(const TIMESTAMP_STRUCT& d) { ExpectDate(d, 99, 99, 99, 99, 99, 99, 99); }

// Runs f and returns the error it raised (code 0 when none).
template <typename F>
CDBException ErrorOf(F f) {
  // Other exception types pass through and fail the test. The exception is returned by value, so
  // it can still be examined after the recordset that raised it is closed or gone.
  try {
    f();
  } catch (const CDBException& e) {
    return e;
  }
  return CDBException(0, CString("no error"));
}

// Nothing is opened here, so no data source is set up: the checks cover what the constructors and
// the two default methods supply by themselves.
TEST(SourceRecordsets, ConnectStringTableAndFieldCount) {
  CAccPISet pi(nullptr);
  CAccPHSet ph(nullptr);
  CAccCHSet ch(nullptr);
  CAccDASet da(nullptr);
  CAccMHSet mh(nullptr);
  CAccVHSet vh(nullptr);
  struct Case {
    CRecordset* set;
    const char* table;
    UINT fields;
  };
  // The counts have to match the number of columns each recordset exchanges. The 17 of the first
  // table can be counted in the SELECT list that the next test expects from GetSQL.
  const Case cases[] = {{&pi, "PPCorePITable", 17}, {&ph, "PPCorePHTable", 14},
                        {&ch, "PPCoreCHTable", 7},  {&da, "PPCoreDATable", 5},
                        {&mh, "PPCoreMHTable", 8},  {&vh, "PPCoreVHTable", 5}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.set->GetDefaultConnect(), "ODBC;DSN=MS Access 2.0 Databases;");
    EXPECT_EQ(c.set->GetDefaultSQL(), c.table);
    EXPECT_EQ(c.set->m_nFields, c.fields) << c.table;
    EXPECT_EQ(c.set->m_nParams, 0u);
    EXPECT_TRUE(c.set->m_strFilter.IsEmpty());
    EXPECT_TRUE(c.set->m_strSort.IsEmpty());
  }
  // Initial values: numbers and flags 0, texts empty, dates year/month/day 0.
  EXPECT_EQ(pi.m_PPNum, 0);
  EXPECT_EQ(pi.m_PPPIFemale, FALSE);
  EXPECT_TRUE(pi.m_PPPIFirstName.IsEmpty());
  EXPECT_EQ(pi.m_PPPIDateOfBirth.year, 0);
  EXPECT_EQ(pi.m_PPPIDateOfBirth.month, 0);
  EXPECT_EQ(pi.m_PPPIDateOfBirth.day, 0);
  EXPECT_EQ(ph.m_PPPHNum, 0);
  EXPECT_EQ(mh.m_PPMHStoppedTaking.day, 0);
}

// Every column reaches its own member: each row has a distinct value per column.
TEST(SourceRecordsets, EveryColumnReachesItsMember) {
  // The texts name their column, and the running numbers and dates differ, so two swapped members
  // show up as a wrong value. The 70000 does not fit in 16 bits: a narrower binding would deliver
  // 4464 (70000 - 65536).
  OdbcSource source(WithRows(R"sql(
INSERT INTO PPCorePITable VALUES (1, 'First', 'Last', 1, 42, 'Soc', 'Med', 'Street', 'City', 'ST',
  'Zip', 'Home', 'Work', 0, 1, '2024-05-06 07:08:09.5', '1962-03-04');
INSERT INTO PPCorePHTable VALUES (1, 70000, 2, 'Type', 'Name', 'Clinic', 'Street', 'City', 'ST', 'Zip',
  'Work', 'Home', 'Occupation', 'Policy');
INSERT INTO PPCoreCHTable VALUES (1, 11, 'Cond', 'CComment', '2001-01-02', '2002-03-04', '2003-05-06');
INSERT INTO PPCoreDATable VALUES (1, 12, 'DCode', 'DName', 'DComment');
INSERT INTO PPCoreMHTable VALUES (1, 13, 'MCode', 1, 'MComment', 'MName', '2004-07-08', '2005-09-10');
INSERT INTO PPCoreVHTable VALUES (1, 14, 'VType', '2006-11-12', '2007-12-13');
)sql"));
  CAccPISet pi(nullptr);
  // With no SQL passed, the table name from GetDefaultSQL is expanded into a SELECT over the
  // exchanged columns. ASSERT stops the test here, because the members mean nothing after a failed
  // open.
  ASSERT_TRUE(pi.Open(CRecordset::snapshot, nullptr, CRecordset::none));
  EXPECT_FALSE(pi.IsBOF());
  EXPECT_FALSE(pi.IsEOF());
  EXPECT_EQ(pi.m_PPNum, 1);
  EXPECT_EQ(pi.m_PPPIFirstName, "First");
  EXPECT_EQ(pi.m_PPPILastName, "Last");
  EXPECT_EQ(pi.m_PPPIFemale, TRUE);
  EXPECT_EQ(pi.m_PPPIAge, 42);
  EXPECT_EQ(pi.m_PPPISocSec, "Soc");
  EXPECT_EQ(pi.m_PPPIMedicareID, "Med");
  EXPECT_EQ(pi.m_PPPIStreet, "Street");
  EXPECT_EQ(pi.m_PPPICity, "City");
  EXPECT_EQ(pi.m_PPPIState, "ST");
  EXPECT_EQ(pi.m_PPPIZip, "Zip");
  EXPECT_EQ(pi.m_PPPIHomePhone, "Home");
  EXPECT_EQ(pi.m_PPPIWorkPhone, "Work");
  EXPECT_EQ(pi.m_PPPIPregnant, FALSE);
  EXPECT_EQ(pi.m_PPPIBreastFeeding, TRUE);
  // Half a second, stored as .5, arrives as 500000000 billionths.
  ExpectDate(pi.m_PPLastAccessTime, 2024, 5, 6, 7, 8, 9, 500000000);
  ExpectDate(pi.m_PPPIDateOfBirth, 1962, 3, 4);
  // A field is identified by the address of its member, so the member itself has to be passed, not
  // a copy.
  EXPECT_FALSE(pi.IsFieldNull(&pi.m_PPPIDateOfBirth));
  // The column list follows the order of the exchange. With filter and sort both empty, neither
  // WHERE nor ORDER BY is added.
  EXPECT_EQ(pi.GetSQL(),
            "SELECT PPNum,PPPIFirstName,PPPILastName,PPPIFemale,PPPIAge,PPPISocSec,PPPIMedicareID,"
            "PPPIStreet,PPPICity,PPPIState,PPPIZip,PPPIHomePhone,PPPIWorkPhone,PPPIPregnant,"
            "PPPIBreastFeeding,PPLastAccessTime,PPPIDateOfBirth FROM PPCorePITable");
  // The table has a single row, so one move reaches the end. IsBOF stays false, since beginning
  // and end are both reported just for an empty result.
  pi.MoveNext();
  EXPECT_TRUE(pi.IsEOF());
  EXPECT_FALSE(pi.IsBOF());

  CAccPHSet ph(nullptr);
  ASSERT_TRUE(ph.Open());
  EXPECT_EQ(ph.m_PPNum, 1);
  EXPECT_EQ(ph.m_PPPHNum, 70000);
  EXPECT_EQ(ph.m_PPPHTypeNum, 2);
  // Members and expected texts are paired by index. A column added to one array needs its partner
  // in the other and a higher loop bound than 11.
  const CString phTexts[] = {ph.m_PPPHType,       ph.m_PPPHName,      ph.m_PPPHClinic,
                             ph.m_PPPHStreet,     ph.m_PPPHCity,      ph.m_PPPHState,
                             ph.m_PPPHZip,        ph.m_PPPHWorkPhone, ph.m_PPPHHomePhone,
                             ph.m_PPPHOccupation, ph.m_PPPHPolicyNum};
  const char* phExpected[] = {"Type", "Name", "Clinic", "Street",     "City",  "ST",
                              "Zip",  "Work", "Home",   "Occupation", "Policy"};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(phTexts[i], phExpected[i]);

  CAccCHSet ch(nullptr);
  ASSERT_TRUE(ch.Open());
  EXPECT_EQ(ch.m_PPCHNum, 11);
  EXPECT_EQ(ch.m_PPCHCondition, "Cond");
  EXPECT_EQ(ch.m_PPCHComment, "CComment");
  // The three dates differ in year, month and day alike, so an exchange between start, diagnosis
  // and end date cannot go unnoticed.
  ExpectDate(ch.m_PPCHStartDate, 2001, 1, 2);
  ExpectDate(ch.m_PPCHDiagDate, 2002, 3, 4);
  ExpectDate(ch.m_PPCHEndDate, 2003, 5, 6);

  CAccDASet da(nullptr);
  ASSERT_TRUE(da.Open());
  EXPECT_EQ(da.m_PPDANum, 12);
  EXPECT_EQ(da.m_PPDADrugCode, "DCode");
  EXPECT_EQ(da.m_PPDADrugName, "DName");
  EXPECT_EQ(da.m_PPDAComment, "DComment");

  CAccMHSet mh(nullptr);
  ASSERT_TRUE(mh.Open());
  EXPECT_EQ(mh.m_PPMHNum, 13);
  EXPECT_EQ(mh.m_PPMHDrugCode, "MCode");
  EXPECT_EQ(mh.m_PPMHNowTaking, TRUE);
  EXPECT_EQ(mh.m_PPMHComment, "MComment");
  EXPECT_EQ(mh.m_PPMHDrugName, "MName");
  ExpectDate(mh.m_PPMHStartedTaking, 2004, 7, 8);
  ExpectDate(mh.m_PPMHStoppedTaking, 2005, 9, 10);

  CAccVHSet vh(nullptr);
  ASSERT_TRUE(vh.Open());
  EXPECT_EQ(vh.m_PPVHNum, 14);
  EXPECT_EQ(vh.m_PPVHType, "VType");
  ExpectDate(vh.m_PPVHDateReceived, 2006, 11, 12);
  ExpectDate(vh.m_PPVHRenewalDate, 2007, 12, 13);
}

// The medication table has a column of every kind.
void ExpectMedicationNulls(CAccMHSet& mh) {
  // A NULL number leaves a fixed marker in the member, so the value alone looks like data and
  // IsFieldNull has to be asked. PPNum is left out of this helper because its callers differ: one
  // has a row with a key, the other has no row.
  EXPECT_EQ(mh.m_PPMHNum, 1246576928);
  // NULL gives a yes/no member a third state, 2, beside FALSE and TRUE. Code that merely tests the
  // member for nonzero would take NULL for yes.
  EXPECT_EQ(mh.m_PPMHNowTaking, 2);
  // A NULL text and a stored empty text look the same in the member. The flag read by IsFieldNull
  // is what separates them.
  EXPECT_TRUE(mh.m_PPMHDrugCode.IsEmpty());
  EXPECT_TRUE(mh.m_PPMHComment.IsEmpty());
  ExpectPseudoNull(mh.m_PPMHStartedTaking);
  ExpectPseudoNull(mh.m_PPMHStoppedTaking);
  EXPECT_TRUE(mh.IsFieldNull(&mh.m_PPMHStartedTaking));
  EXPECT_TRUE(mh.IsFieldNull(&mh.m_PPMHStoppedTaking));
  EXPECT_TRUE(mh.IsFieldNull(&mh.m_PPMHNum));
  EXPECT_TRUE(mh.IsFieldNull(&mh.m_PPMHNowTaking));
  EXPECT_TRUE(mh.IsFieldNull(&mh.m_PPMHComment));
}

TEST(SourceRecordsets, NullColumnsReadAsTheirNullValues) {
  // Row 4 is complete, row 5 has nothing but its key, and row 6 mixes empty texts, values and one
  // NULL. Reading them in this order shows the NULL state being set and then cleared again.
  OdbcSource source(WithRows(R"sql(
INSERT INTO PPCoreMHTable VALUES (4, 1, 'Code', 0, 'Text', 'Name', '2004-07-08', '2005-09-10');
INSERT INTO PPCoreMHTable (PPNum) VALUES (5);
INSERT INTO PPCoreMHTable VALUES (6, 2, '', 1, '', 'N', '2004-07-08', NULL);
INSERT INTO PPCorePITable (PPNum) VALUES (7);
)sql"));
  CAccMHSet mh(nullptr);
  // The sort has to be set before Open, which builds the ORDER BY from it. The checks below depend
  // on the order 4, 5, 6.
  mh.m_strSort = "PPNum";
  ASSERT_TRUE(mh.Open());
  EXPECT_EQ(mh.m_PPNum, 4);
  EXPECT_EQ(mh.m_PPMHNowTaking, FALSE);
  EXPECT_FALSE(mh.IsFieldNull(&mh.m_PPMHStartedTaking));
  // A null pointer asks about the row as a whole: false here, where no column is NULL, and true in
  // row 5, although its key has a value.
  EXPECT_FALSE(mh.IsFieldNull(nullptr));
  mh.MoveNext();
  EXPECT_EQ(mh.m_PPNum, 5);
  ExpectMedicationNulls(mh);
  EXPECT_FALSE(mh.IsFieldNull(&mh.m_PPNum));
  EXPECT_TRUE(mh.IsFieldNull(nullptr));
  // The next row's values and flags replace the NULLs; a stored empty text
  // reads as the empty text.
  mh.MoveNext();
  EXPECT_EQ(mh.m_PPNum, 6);
  EXPECT_EQ(mh.m_PPMHNum, 2);
  EXPECT_EQ(mh.m_PPMHNowTaking, TRUE);
  EXPECT_TRUE(mh.m_PPMHDrugCode.IsEmpty());
  EXPECT_FALSE(mh.IsFieldNull(&mh.m_PPMHDrugCode));
  ExpectDate(mh.m_PPMHStartedTaking, 2004, 7, 8);
  EXPECT_FALSE(mh.IsFieldNull(&mh.m_PPMHStartedTaking));
  // One date of this row has a value and the other is NULL, so the flags are shown to be kept per
  // column rather than per row.
  ExpectPseudoNull(mh.m_PPMHStoppedTaking);
  EXPECT_TRUE(mh.IsFieldNull(&mh.m_PPMHStoppedTaking));
  // The move from the last row to the end succeeds and just sets IsEOF; the members are not to be
  // read as a row after it.
  mh.MoveNext();
  EXPECT_TRUE(mh.IsEOF());
  // Moving on from the end is an error, not a silent stay.
  EXPECT_EQ(ErrorOf([&] { mh.MoveNext(); }).m_nRetCode, AFX_SQL_ERROR_NO_DATA_FOUND);

  CAccPISet pi(nullptr);
  ASSERT_TRUE(pi.Open());
  // The 16-bit numbers use a marker of their own, 32484, which fits their range; the 32-bit marker
  // checked above would not.
  EXPECT_EQ(pi.m_PPPIAge, 32484);
  EXPECT_EQ(pi.m_PPPIFemale, 2);
  EXPECT_EQ(pi.m_PPPIPregnant, 2);
  EXPECT_EQ(pi.m_PPPIBreastFeeding, 2);
  EXPECT_TRUE(pi.m_PPPIFirstName.IsEmpty());
  ExpectPseudoNull(pi.m_PPPIDateOfBirth);
  ExpectPseudoNull(pi.m_PPLastAccessTime);
}

TEST(SourceRecordsets, EmptyResultIsAtBeginningAndEnd) {
  // The one stored row belongs to person 1 while the filter asks for person 2, so the result is
  // empty although the table is not.
  OdbcSource source(
      WithRows("INSERT INTO PPCoreMHTable VALUES (1, 1, 'C', 0, 'T', 'N', NULL, NULL);"));
  CAccMHSet mh(nullptr);
  // Filter and sort are given without their keywords. The expected SQL below shows WHERE and ORDER
  // BY being added, in that order.
  mh.m_strFilter = "PPNum = 2";
  mh.m_strSort = "PPNum";
  ASSERT_TRUE(mh.Open());
  EXPECT_TRUE(mh.IsBOF());
  EXPECT_TRUE(mh.IsEOF());
  // Without a row even the key holds the NULL marker instead of its initial 0. Callers must test
  // IsEOF before they use a member.
  EXPECT_EQ(mh.m_PPNum, 32484);
  ExpectMedicationNulls(mh);
  EXPECT_EQ(
      mh.GetSQL(),
      "SELECT PPNum,PPMHNum,PPMHDrugCode,PPMHNowTaking,PPMHComment,PPMHDrugName,PPMHStartedTaking,"
      "PPMHStoppedTaking FROM PPCoreMHTable WHERE PPNum = 2 ORDER BY PPNum");
}

TEST(SourceRecordsets, SortAndFilterByPerson) {
  // The persons are inserted as 5, -3, 2, so the expected -3, 2, 5 cannot come from insertion
  // order. The phone rows of person 2 are split by one of person 5 to exercise the filter.
  OdbcSource source(WithRows(R"sql(
INSERT INTO PPCorePITable (PPNum, PPPIFirstName) VALUES (5, 'E');
INSERT INTO PPCorePITable (PPNum, PPPIFirstName) VALUES (-3, 'Minus');
INSERT INTO PPCorePITable (PPNum, PPPIFirstName) VALUES (2, 'B');
INSERT INTO PPCorePHTable (PPNum, PPPHNum, PPPHName) VALUES (2, 20, 'b1');
INSERT INTO PPCorePHTable (PPNum, PPPHNum, PPPHName) VALUES (5, 50, 'e1');
INSERT INTO PPCorePHTable (PPNum, PPPHNum, PPPHName) VALUES (2, 21, 'b2');
INSERT INTO PPCorePHTable (PPNum, PPPHNum, PPPHName) VALUES (-3, 30, 'm1');
)sql"));
  CAccPISet pi(nullptr);
  pi.m_strSort = "PPNum";
  ASSERT_TRUE(pi.Open());
  std::vector<int> order;
  for (; !pi.IsEOF(); pi.MoveNext()) order.push_back(pi.m_PPNum);
  EXPECT_EQ(order, (std::vector<int>{-3, 2, 5}));

  // One recordset opened once per person, as the conversion does.
  CAccPHSet ph(nullptr);
  struct Case {
    int person;
    std::vector<std::int32_t> rows;
  };
  // Person 9 has no rows, so the reused recordset also goes through an empty result after it has
  // held data.
  const Case cases[] = {{2, {20, 21}}, {-3, {30}}, {5, {50}}, {9, {}}};
  for (const Case& c : cases) {
    // For person -3 this gives "PPNum = -3". The text is read by Open, so it has to be renewed
    // before each opening.
    ph.m_strFilter = ("PPNum = " + std::to_string(c.person)).c_str();
    // All rows left by the filter share one PPNum and tie under this sort; the expected 20, 21 is
    // the order in which they were inserted.
    ph.m_strSort = "PPNum";
    ASSERT_TRUE(ph.Open());
    EXPECT_EQ(ph.IsBOF() && ph.IsEOF(), c.rows.empty());
    std::vector<std::int32_t> rows;
    for (; !ph.IsEOF(); ph.MoveNext()) {
      EXPECT_EQ(ph.m_PPNum, c.person);
      rows.push_back(ph.m_PPPHNum);
    }
    EXPECT_EQ(rows, c.rows) << c.person;
    // The recordset is closed before the next round opens it with another filter. Closing keeps
    // the object usable.
    ph.Close();
    EXPECT_FALSE(ph.IsOpen());
  }
}

TEST(SourceRecordsets, SharedConnectionStaysOpen) {
  OdbcSource source(WithRows("INSERT INTO PPCoreDATable (PPNum, PPDANum) VALUES (1, 8);"));
  // The connection is opened by the test and handed to the recordsets, which therefore borrow it
  // instead of making their own.
  CDatabase db;
  ASSERT_TRUE(db.Open(nullptr, FALSE, FALSE, kSourceConnect));
  {
    CAccDASet da(&db);
    ASSERT_TRUE(da.Open());
    EXPECT_EQ(da.m_PPDANum, 8);
  }
  // The first recordset was destroyed at the end of the block above. Its destructor must leave a
  // borrowed connection open, or the next recordset could not use it.
  EXPECT_TRUE(db.IsOpen());
  CAccDASet again(&db);
  ASSERT_TRUE(again.Open());
  EXPECT_EQ(again.m_pDatabase, &db);
  again.Close();
  // Close keeps the pointer to a borrowed database, so the same recordset can be opened on it
  // again.
  EXPECT_EQ(again.m_pDatabase, &db);
}

// Builds the medication table with the type of one column exchanged, plus one row. For
// "PPMHDrugCode" and "integer", the piece "PPMHDrugCode varchar(255)" becomes "PPMHDrugCode
// integer" and the other columns stay as they are. The column has to occur in the text, as the
// result of the search is used unchecked.
std::string MedicationTableWith(const std::string& column, const std::string& type) {
  std::string sql = R"sql(CREATE TABLE PPCoreMHTable (PPNum smallint, PPMHNum integer,
    PPMHDrugCode varchar(255), PPMHNowTaking bit, PPMHComment text, PPMHDrugName varchar(255),
    PPMHStartedTaking date, PPMHStoppedTaking date);)sql";
  // The added space makes the name match up to its end, so a longer name that merely begins with
  // it is not hit.
  std::size_t at = sql.find(column + " ");
  std::size_t end = sql.find_first_of(",)", at + column.size() + 1);
  // In "varchar(255)" the search above stops at the bracket that belongs to the type and would
  // leave it behind. The end is therefore moved one past that bracket. A plain type such as "date"
  // ends before the comma or the table's closing bracket.
  if (sql.compare(at + column.size() + 1, 7, "varchar") == 0) end = sql.find(')', at) + 1;
  sql.replace(at, end - at, column + " " + type);
  // The same row serves every type, because SQLite stores a value even where it does not suit the
  // declared type. A refusal thus comes from the type check and not from the insert.
  return sql +
         "INSERT INTO PPCoreMHTable VALUES (1, 2, 'C', 1, 'T', 'N', '2001-02-03', '2001-02-03');";
}

TEST(SourceRecordsets, ColumnTypesOutsideTheKindFailTheOpen) {
  struct Case {
    const char* column;
    const char* type;
    bool accepted;
  };
  // Date members take date, time and timestamp columns; text members take several character types.
  // Numbers have to match exactly: a wider integer is refused for PPNum, and a narrower smallint
  // for PPMHNum.
  const Case cases[] = {
      {"PPMHStartedTaking", "varchar(20)", false},
      {"PPMHStartedTaking", "integer", false},
      {"PPMHStartedTaking", "time", true},
      {"PPMHStartedTaking", "timestamp", true},
      {"PPMHDrugCode", "integer", false},
      {"PPMHDrugCode", "date", false},
      {"PPMHDrugCode", "char(10)", true},
      {"PPMHDrugCode", "text", true},
      {"PPNum", "integer", false},
      {"PPMHNum", "smallint", false},
      {"PPMHNowTaking", "integer", false},
      {"PPMHNowTaking", "boolean", true},
  };
  for (const Case& c : cases) {
    OdbcSource source(MedicationTableWith(c.column, c.type));
    CAccMHSet mh(nullptr);
    CDBException e = ErrorOf([&] { mh.Open(); });
    // Code 0 means that the open, including the fetch of the first row, raised nothing. The
    // remaining checks concern refusals.
    if (c.accepted) {
      EXPECT_EQ(e.m_nRetCode, 0) << c.column << " " << c.type << ": " << e.GetErrorMessage().str();
      continue;
    }
    EXPECT_EQ(e.m_nRetCode, AFX_SQL_ERROR_FIELD_SCHEMA_MISMATCH) << c.column << " " << c.type;
    // The layer's own text, then the column, the table and the kind wanted.
    const std::string message = e.GetErrorMessage().str();
    // rfind with start 0 yields 0 just when the message begins with this text, so it is a prefix
    // test. The type name that follows it differs from case to case and is not compared.
    EXPECT_EQ(
        message.rfind("Unexpected column data types were returned from query.\nThe column \"" +
                          std::string(c.column) + "\" of \"PPCoreMHTable\" is of the SQL type ",
                      0),
        0u)
        << message;
    EXPECT_NE(message.find("; it is read as "), std::string::npos) << message;
    // A refused column must not leave the recordset half open.
    EXPECT_FALSE(mh.IsOpen());
  }
}

TEST(SourceRecordsets, TextLongerThanItsFieldFailsTheFetch) {
  // Gives 255 characters in 510 bytes, which shows that the limit of 255 counts characters and not
  // the bytes the driver delivers.
  const std::string e255 = [] {
    std::string s;
    for (int i = 0; i < 255; ++i) s += "\xC3\xA9";  // é, two bytes each
    return s;
  }();
  struct Case {
    const char* type;
    std::string value;
    bool fits;
    int chars = 0;  // too long: the characters it has and how many fit
    int fit = 0;
  };
  // Beyond four bytes per character that fits, the text no longer arrives
  // whole in the field's buffer: the driver is asked for it again.
  const Case cases[] = {
      {"text", std::string(255, 'a'), true},
      {"text", std::string(256, 'a'), false, 256, 255},
      {"varchar(255)", e255, true},
      {"varchar(255)", e255 + "\xC3\xA9", false, 256, 255},
      {"varchar(1000)", std::string(255, 'x'), true},
      {"varchar(1000)", std::string(300, 'x'), false, 300, 255},
      // The declared length is no limit: a copy in SQLite holds more.
      {"varchar(10)", std::string(10, 'y'), true},
      {"varchar(10)", std::string(32, 'y'), true},
      {"varchar(10)", std::string(256, 'y'), false, 256, 255},
      {"text", std::string(5000, 'z'), false, 5000, 255},
      {"text", e255 + e255 + e255 + e255 + e255, false, 1275, 255},
  };
  for (const Case& c : cases) {
    // The short text is in the first row and the one under test in the second. Open therefore
    // succeeds in each case, and an error can be pinned to the fetch done by MoveNext.
    OdbcSource source(R"sql(CREATE TABLE PPCoreDATable (PPNum smallint, PPDANum integer,
        PPDADrugCode varchar(255), PPDADrugName varchar(255), PPDAComment )sql" +
                      std::string(c.type) + ");" +
                      "INSERT INTO PPCoreDATable VALUES (1, 1, 'C', 'N', 'short');"
                      "INSERT INTO PPCoreDATable VALUES (2, 2, 'C', 'N', '" +
                      c.value + "');");
    CAccDASet da(nullptr);
    da.m_strSort = "PPNum";
    ASSERT_TRUE(da.Open());
    EXPECT_EQ(da.m_PPDAComment, "short");
    CDBException e = ErrorOf([&] { da.MoveNext(); });
    if (c.fits) {
      EXPECT_EQ(e.m_nRetCode, 0) << c.type << " " << c.value.size();
      // The length counts the converted characters: the 510 bytes of e255 give 255, while for the
      // ASCII values bytes and characters agree.
      EXPECT_EQ(da.m_PPDAComment.GetLength(),
                c.value == e255 ? 255 : static_cast<int>(c.value.size()));
    } else {
      // Four bytes for each of 255 characters make 1020. The values of 5000 and of 2550 bytes
      // exceed that, yet the message must still state their full length, 5000 and 1275 characters.
      EXPECT_EQ(e.m_nRetCode, AFX_SQL_ERROR_DATA_TRUNCATED) << c.type << " " << c.value.size();
      // The layer's text first, then where and by how much.
      EXPECT_EQ(e.GetErrorMessage(),
                "Data truncated\nThe text in the column \"PPDAComment\" of \"PPCoreDATable\" has " +
                    std::to_string(c.chars) + " characters; at most " + std::to_string(c.fit) +
                    " fit.");
    }
  }
}

// With a handler the recordset reads on: the member holds the text's first
// 255 characters, the facts and the handler (once the row is whole) say how
// long it was, and the next row is read as any.
TEST(SourceRecordsets, LongTextsAreNotedWhereAHandlerIsSet) {
  // Two columns of the first row are too long, so the handler must be called for each of them and
  // not just for the first.
  OdbcSource source(WithRows("INSERT INTO PPCoreDATable VALUES (1, 1, '" + std::string(300, 'c') +
                             "', 'N', '" + std::string(5000, 'z') +
                             "');"
                             "INSERT INTO PPCoreDATable VALUES (2, 2, 'C', 'N', 'short');"));
  CAccDASet da(nullptr);
  da.m_strSort = "PPNum";
  std::vector<std::string> noted;
  // The handler reads da.m_PPDANum, which is valid because it runs after the whole row has been
  // exchanged. It holds da and noted by reference, so both must live as long as it is set. The
  // length is optional and is written as "?" when absent.
  da.SetLongTextHandler([&](const CRecordset::LongText& text) {
    noted.push_back(std::to_string(da.m_PPDANum) + " " + text.column + " " +
                    (text.chars ? std::to_string(*text.chars) : "?") + " " +
                    std::to_string(text.limit));
  });
  ASSERT_TRUE(da.Open());
  // Both notes are there as soon as Open returns, in column order, with the row's own number in
  // front.
  EXPECT_EQ(noted, (std::vector<std::string>{"1 PPDADrugCode 300 255", "1 PPDAComment 5000 255"}));
  EXPECT_EQ(da.m_PPDADrugCode, std::string(255, 'c'));
  EXPECT_EQ(da.m_PPDAComment, std::string(255, 'z'));
  // ASSERT guards the next line, which reads through the optional.
  ASSERT_TRUE(da.GetFieldFacts(&da.m_PPDAComment)->longText.has_value());
  EXPECT_EQ(da.GetFieldFacts(&da.m_PPDAComment)->longText->chars, 5000u);
  EXPECT_FALSE(da.GetFieldFacts(&da.m_PPDADrugName)->longText.has_value());
  da.MoveNext();
  EXPECT_EQ(da.m_PPDAComment, "short");
  // The facts describe the current row and are renewed by each move, so they have to be read
  // before moving on.
  EXPECT_FALSE(da.GetFieldFacts(&da.m_PPDAComment)->longText.has_value());
  EXPECT_EQ(noted.size(), 2u);
  // Without the handler the fetch fails again.
  da.Close();
  da.SetLongTextHandler(nullptr);
  EXPECT_EQ(ErrorOf([&] { da.Open(); }).m_nRetCode, AFX_SQL_ERROR_DATA_TRUNCATED);
}

TEST(SourceRecordsets, MissingTableOrColumnCarriesTheDriversText) {
  struct Case {
    const char* sql;
    const char* text;
  };
  // The second table has every column but the last, so the error has to name that column and not
  // the table.
  const Case cases[] = {
      {"CREATE TABLE Other (a integer);", "no such table: PPCoreDATable"},
      {"CREATE TABLE PPCoreDATable (PPNum smallint, PPDANum integer, PPDADrugCode varchar(9),"
       " PPDADrugName varchar(9));",
       "no such column: PPDAComment"},
  };
  for (const Case& c : cases) {
    OdbcSource source(c.sql);
    CAccDASet da(nullptr);
    CDBException e = ErrorOf([&] { da.Open(); });
    // These failures come from the driver, so the code is the plain ODBC error and a SQLSTATE is
    // present, unlike the layer's own AFX codes.
    EXPECT_EQ(e.m_nRetCode, SQL_ERROR);
    EXPECT_NE(e.GetErrorMessage().str().find(c.text), std::string::npos)
        << e.GetErrorMessage().str();
    EXPECT_FALSE(e.m_strSQLState.IsEmpty());
    EXPECT_FALSE(da.IsOpen());
    // This recordset had to make its own connection. A failed open gives it up again and resets
    // the pointer, whereas a borrowed database stays attached.
    EXPECT_EQ(da.m_pDatabase, nullptr);
  }
}

// The facts of the source tables' fields as the conversion meets them: a
// yes stored as -1, a name Windows-1252 cannot hold, a date that is no date.
TEST(SourceRecordsets, FieldFactsOfTheSourceTables) {
  OdbcSource source(WithRows(R"sql(
INSERT INTO PPCorePITable (PPNum, PPPIFirstName, PPPILastName, PPPIFemale, PPPIPregnant, PPPIDateOfBirth)
  VALUES (1, 'Łukasz', 'Nguyễn', -1, 3, '30.11.1952');
INSERT INTO PPCoreCHTable (PPNum, PPCHNum, PPCHStartDate, PPCHDiagDate, PPCHEndDate)
  VALUES (1, 1, '1899-12-30', '2001-02-30', NULL);
)sql"));
  using Date = CRecordset::FieldFacts::Date;
  CAccPISet pi(nullptr);
  ASSERT_TRUE(pi.Open());
  EXPECT_EQ(pi.m_PPPIFirstName, "?ukasz");
  // The count is of characters, not bytes: the first letter takes two bytes in UTF-8 but is
  // replaced by a single question mark.
  EXPECT_EQ(pi.GetFieldFacts(&pi.m_PPPIFirstName)->replacedChars, 1);
  EXPECT_EQ(pi.GetFieldFacts(&pi.m_PPPILastName)->replacedChars, 1);
  EXPECT_EQ(pi.m_PPPIFemale, TRUE);
  EXPECT_EQ(pi.GetFieldFacts(&pi.m_PPPIFemale)->yesNo, CRecordset::FieldFacts::YesNo::kPlain);
  // Both -1 and 3 read as TRUE, so the member cannot tell them apart. The fact does: -1 counts as
  // a plain yes, while 3 is reported as another number along with its source text.
  EXPECT_EQ(pi.m_PPPIPregnant, TRUE);
  EXPECT_EQ(pi.GetFieldFacts(&pi.m_PPPIPregnant)->yesNo,
            CRecordset::FieldFacts::YesNo::kOtherNumber);
  EXPECT_EQ(pi.GetFieldFacts(&pi.m_PPPIPregnant)->sourceText, "3");
  EXPECT_EQ(pi.GetFieldFacts(&pi.m_PPPIBreastFeeding)->yesNo,
            CRecordset::FieldFacts::YesNo::kNone);  // NULL
  EXPECT_EQ(pi.GetFieldFacts(&pi.m_PPPIDateOfBirth)->date, Date::kUnreadable);
  EXPECT_EQ(pi.GetFieldFacts(&pi.m_PPPIDateOfBirth)->sourceText, "30.11.1952");
  // An unreadable date becomes 0/0/0 and is not NULL, while a NULL date becomes the row of 99s.
  // Code that handles one of these states does not cover the other.
  ExpectDate(pi.m_PPPIDateOfBirth, 0, 0, 0);
  EXPECT_FALSE(pi.IsFieldNull(&pi.m_PPPIDateOfBirth));
  EXPECT_EQ(pi.GetFieldFacts(&pi.m_PPLastAccessTime)->date, Date::kNull);

  CAccCHSet ch(nullptr);
  ASSERT_TRUE(ch.Open());
  EXPECT_EQ(ch.GetFieldFacts(&ch.m_PPCHStartDate)->date, Date::kValid);
  ExpectDate(ch.m_PPCHStartDate, 1899, 12, 30);
  // The text has the form of a date, but February has no day 30. It is reported as unreadable
  // rather than shifted into March.
  EXPECT_EQ(ch.GetFieldFacts(&ch.m_PPCHDiagDate)->date, Date::kUnreadable);
  EXPECT_EQ(ch.GetFieldFacts(&ch.m_PPCHDiagDate)->sourceText, "2001-02-30");
  ExpectDate(ch.m_PPCHDiagDate, 0, 0, 0);
  EXPECT_EQ(ch.GetFieldFacts(&ch.m_PPCHEndDate)->date, Date::kNull);
  ExpectPseudoNull(ch.m_PPCHEndDate);
}

// Every error of an open or a move says which table it concerns: the
// driver's or the layer's text stays as it was, and a line naming the table
// follows unless that text names it already.
TEST(SourceRecordsets, ErrorsOfOpenAndMoveNameTheTable) {
  const std::string named = "While reading the table \"PPCoreDATable\".";
  // The first placeholder takes a further column definition and the second its value. Both begin
  // with a comma or are empty, so the statement stays valid without the column.
  const std::string daTable = R"sql(CREATE TABLE PPCoreDATable (PPNum smallint, PPDANum integer,
      PPDADrugCode varchar(255), PPDADrugName varchar(255)%s);
      INSERT INTO PPCoreDATable VALUES (1, 2, 'C', 'N'%s);)sql";
  auto table = [&daTable](const std::string& column, const std::string& value) {
    std::string sql = daTable;
    // Replacing the first placeholder lets the same search find the second one next. This holds as
    // long as the inserted column text contains no placeholder itself.
    sql.replace(sql.find("%s"), 2, column);
    sql.replace(sql.find("%s"), 2, value);
    return sql;
  };
  struct Case {
    const char* name;
    std::string sql;
    bool moveAtEnd;  // the error comes from moving on from the end
    RETCODE code;
    std::string text;     // in m_strError, as the driver or the layer gave it
    std::string context;  // the lines added
  };
  const Case cases[] = {
      {"missing column", table("", ""), false, SQL_ERROR, "no such column: PPDAComment (1)", named},
      {"missing table", "CREATE TABLE Other (a integer);", false, SQL_ERROR,
       "no such table: PPCoreDATable (1)", ""},
      {"past the end", table(", PPDAComment text", ", 'T'"), true, AFX_SQL_ERROR_NO_DATA_FOUND,
       "Attempt to scroll past end or before beginning of data.", named},
      {"wrong kind", table(", PPDAComment integer", ", 5"), false,
       AFX_SQL_ERROR_FIELD_SCHEMA_MISMATCH,
       "Unexpected column data types were returned from query.\nThe column \"PPDAComment\" of \"PPCoreDATable\" is "
       "of the SQL type INTEGER; it is read as text (CHAR, VARCHAR, LONGVARCHAR, WCHAR, WVARCHAR, WLONGVARCHAR, NUMERIC or DECIMAL).",
       ""},
      {"too long", table(", PPDAComment text", ", '" + std::string(256, 'c') + "'"), false,
       AFX_SQL_ERROR_DATA_TRUNCATED, "Data truncated",
       "The text in the column \"PPDAComment\" of \"PPCoreDATable\" has 256 characters; at most 255 fit."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OdbcSource source(c.sql);
    CAccDASet da(nullptr);
    CDBException e = ErrorOf([&] {
      da.Open();
      // The table has one row: the first move reaches the end without an error, and the second
      // raises the one under test. A failed ASSERT leaves just this lambda, so the checks after it
      // still run.
      if (c.moveAtEnd) {
        da.MoveNext();
        ASSERT_TRUE(da.IsEOF());
        da.MoveNext();
      }
    });
    EXPECT_EQ(e.m_nRetCode, c.code);
    // The driver and the driver manager may put their own prefixes before the text, so just its
    // end is compared.
    EXPECT_TRUE(e.m_strError.str().ends_with(c.text)) << e.m_strError.str();
    EXPECT_EQ(e.m_strContext, c.context);
    const std::string state =
        e.m_strSQLState.IsEmpty() ? "" : " (SQLSTATE " + e.m_strSQLState.str() + ")";
    // The full message is the error text, then the SQLSTATE in brackets if there is one, then the
    // context on a new line if there is any. For the text that is too long this gives "Data
    // truncated", a line break and the sentence with 256 and 255.
    EXPECT_EQ(e.GetErrorMessage(),
              e.m_strError + state + (c.context.empty() ? "" : "\n" + c.context).c_str());
    EXPECT_EQ(std::string(e.what()), e.GetErrorMessage().str());
  }
}

// A data source the driver manager did not find stays unknown to the process
// for a while: opened in a fresh child process.
TEST(SourceRecordsets, MissingDataSourceReachesTheException) {
  // In this style the child starts the test program anew and runs this test up to the exit
  // statement. It also sets up its own source, and inherits nothing the driver manager remembered
  // in the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The source is registered under a name other than the one in the recordset's connect string, so
  // the lookup has to fail.
  OdbcSource source(kSourceSchemaSql, "Some Other Source");
  auto open = [] {
    CAccPISet pi(nullptr);
    CDBException e = ErrorOf([&] { pi.Open(); });
    // EXPECT_EXIT matches its pattern against the child's standard error, so the message has to be
    // printed there.
    std::cerr << e.GetErrorMessage().str() << "\n";
    // Failed expectations inside the child would not reach the parent's result. All conditions are
    // therefore folded into one value and reported through the exit code.
    bool ok = e.m_nRetCode == SQL_ERROR && e.m_strSQLState == "IM002" &&
              e.GetErrorMessage().str().find(
                  "[unixODBC][Driver Manager]Data source name not found") != std::string::npos &&
              !pi.IsOpen();
    std::exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(open(), ::testing::ExitedWithCode(0), "Data source name not found");
}

TEST(SourceRecordsets, TextsArriveInWindows1252) {
  // The city is written as raw bytes: its last byte, E9, is an accented letter in Windows-1252 but
  // incomplete as UTF-8. Both cases read the same stored bytes, so a difference comes from the
  // declared encoding alone.
  OdbcSource source(WithRows(
      "INSERT INTO PPCorePITable (PPNum, PPPIFirstName, PPPILastName, PPPIStreet, PPPICity) VALUES "
      "(1, 'Jos\xC3\xA9', '\xC3\x9Cnal \xE2\x82\xAC', '\xE4\xB8\xAD Street \xF0\x9F\x98\x80', "
      "CAST(X'4A6F73E9' AS TEXT));"));
  struct Case {
    const char* encoding;
    const char* first;
    const char* last;
    const char* street;
    const char* city;
  };
  // From UTF-8 each character that Windows-1252 lacks becomes one question mark, however many
  // bytes it had: the four-byte one in the street gives a single mark. The broken byte of the city
  // is replaced in the same way.
  const Case cases[] = {
      {"UTF-8", "Jos\xE9", "\xDCnal \x80", "? Street ?", "Jos?"},
      // A driver that delivers Windows-1252: its bytes are taken as they are.
      {"WINDOWS-1252", "Jos\xC3\xA9", "\xC3\x9Cnal \xE2\x82\xAC",
       "\xE4\xB8\xAD Street \xF0\x9F\x98\x80", "Jos\xE9"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(telvane::db::IsKnownTextEncoding(c.encoding));
    CAccPISet pi(nullptr);
    // The encoding has to be set before Open, because Open already converts the first row.
    pi.SetSourceTextEncoding(c.encoding);
    ASSERT_TRUE(pi.Open());
    EXPECT_EQ(pi.m_PPPIFirstName, c.first) << c.encoding;
    EXPECT_EQ(pi.m_PPPILastName, c.last) << c.encoding;
    EXPECT_EQ(pi.m_PPPIStreet, c.street) << c.encoding;
    EXPECT_EQ(pi.m_PPPICity, c.city) << c.encoding;
  }
}

}  // namespace
