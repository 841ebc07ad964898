// What a recordset tells of each bound field of the current row beyond the
// member's value, through the real driver manager and SQLite ODBC driver:
// characters of a text that Windows-1252 cannot hold, a NUL in a text, and
// the whole number behind a yes/no.
#include "platform/db/recordset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/odbc_source.h"

namespace {

using telvane::test::OdbcSource;

// Rows of table T, read in the order of k: two texts, a yes/no, a number.
class CFactsSet : public CRecordset {
 public:
  CFactsSet() : CRecordset(nullptr) {
    m_nFields = 4;
    m_strSort = "k";
  }
  std::int32_t m_k = 0;
  CString m_a;
  CString m_b;
  BOOL m_yes = FALSE;

  CString GetDefaultConnect() override { return CString("ODBC;DSN=MS Access 2.0 Databases;"); }
  CString GetDefaultSQL() override { return CString("T"); }
  void DoFieldExchange(CFieldExchange* pFX) override {
    pFX->SetFieldType(CFieldExchange::outputColumn);
    RFX_Long(pFX, "k", m_k);
    RFX_Text(pFX, "a", m_a);
    RFX_Text(pFX, "b", m_b);
    RFX_Bool(pFX, "yes", m_yes);
  }
};

constexpr const char kTable[] = "CREATE TABLE T (k integer, a varchar(255), b text, yes bit);";

const CRecordset::FieldFacts& FactsOf(const CRecordset& rs, const void* pv) {
  const CRecordset::FieldFacts* facts = rs.GetFieldFacts(pv);
  EXPECT_NE(facts, nullptr);
  static const CRecordset::FieldFacts none;
  return facts != nullptr ? *facts : none;
}

TEST(FieldFacts, TextsCountTheCharactersPutInAsQuestionMarks) {
  struct Case {
    const char* a;  // SQL expressions
    const char* b;
    std::string expectA;
    int replacedA;
    int replacedB;
  };
  const Case cases[] = {
      {"'Jos\xC3\xA9'", "'plain'", "Jos\xE9", 0, 0},
      {"'\xC5\x81ukasz'", "'Nguy\xE1\xBB\x85n \xE4\xB8\xAD'", "?ukasz", 1, 2},    // Ł; ễ and a CJK sign
      {"CAST(X'61FF62' AS TEXT)", "NULL", "a?b", 1, 0},                            // an invalid byte
      {"'\xE2\x82\xAC \xC5\x92'", "'\xF0\x9F\x98\x80\xF0\x9F\x98\x80'", "\x80 \x8C", 0, 2},  // € Œ fit
      {"'a?b'", "''", "a?b", 0, 0},  // a "?" of the source is no replacement
  };
  std::string rows = kTable;
  int k = 0;
  for (const Case& c : cases) {
    rows += "INSERT INTO T VALUES (" + std::to_string(++k) + ", " + c.a + ", " + c.b + ", 0);";
  }
  OdbcSource source(rows);
  CFactsSet rs;
  ASSERT_TRUE(rs.Open());
  // Each row gets its own facts: a row without replacements after one with
  // them shows none.
  for (const Case& c : cases) {
    ASSERT_FALSE(rs.IsEOF());
    SCOPED_TRACE(c.a);
    EXPECT_EQ(rs.m_a, c.expectA);
    EXPECT_EQ(FactsOf(rs, &rs.m_a).replacedChars, c.replacedA);
    EXPECT_EQ(FactsOf(rs, &rs.m_b).replacedChars, c.replacedB);
    EXPECT_FALSE(FactsOf(rs, &rs.m_a).heldNul);
    rs.MoveNext();
  }
  EXPECT_TRUE(rs.IsEOF());
}

// The SQLite driver hands text over as a C string: a stored NUL ends the
// text there and the rest never reaches the recordset. A NUL that a driver
// does deliver is kept in the member and noted (see the converter's tests).
TEST(FieldFacts, TheSqliteDriverEndsATextAtItsNul) {
  OdbcSource source(std::string(kTable) +
                    "INSERT INTO T VALUES (1, 'A' || char(0) || 'B', CAST(X'43004400' AS TEXT), 1);");
  CFactsSet rs;
  ASSERT_TRUE(rs.Open());
  EXPECT_EQ(rs.m_a, "A");
  EXPECT_EQ(rs.m_b, "C");
  EXPECT_FALSE(FactsOf(rs, &rs.m_a).heldNul);
  EXPECT_FALSE(FactsOf(rs, &rs.m_b).heldNul);
}

TEST(FieldFacts, YesNoIsReadAsTheWholeNumber) {
  struct Case {
    const char* stored;
    BOOL member;
    bool hasWhole;
    long long whole;
  };
  const Case cases[] = {
      {"-1", TRUE, true, -1},  // Access's yes; as SQL_C_BIT this driver gives 0
      {"0", FALSE, true, 0},
      {"1", TRUE, true, 1},
      {"2", TRUE, true, 2},
      {"256", TRUE, true, 256},
      {"-32768", TRUE, true, -32768},
      {"4294967296", TRUE, true, 4294967296LL},  // no 32-bit wrap to 0
      {"NULL", AFX_RFX_BOOL_PSEUDO_NULL, false, 0},
  };
  std::string rows = kTable;
  int k = 0;
  for (const Case& c : cases)
    rows += "INSERT INTO T VALUES (" + std::to_string(++k) + ", 'a', 'b', " + c.stored + ");";
  OdbcSource source(rows);
  CFactsSet rs;
  ASSERT_TRUE(rs.Open());
  for (const Case& c : cases) {
    ASSERT_FALSE(rs.IsEOF());
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(rs.m_yes, c.member);
    EXPECT_EQ(rs.IsFieldNull(&rs.m_yes), !c.hasWhole);
    const CRecordset::FieldFacts& facts = FactsOf(rs, &rs.m_yes);
    EXPECT_EQ(facts.hasWhole, c.hasWhole);
    EXPECT_EQ(facts.wholeValue, c.whole);
    EXPECT_EQ(facts.date, CRecordset::FieldFacts::Date::kNone);
    rs.MoveNext();
  }
}

// Facts exist for every bound field, answer only for members of bound
// fields, and start anew at every fetch, also the one that finds the end.
TEST(FieldFacts, BelongToTheBoundMembersAndTheRowLastFetched) {
  OdbcSource source(std::string(kTable) + "INSERT INTO T VALUES (1, '\xC5\x81', 'b', -1);");
  CFactsSet rs;
  EXPECT_EQ(rs.GetFieldFacts(&rs.m_a), nullptr);  // not bound before the open
  ASSERT_TRUE(rs.Open());
  EXPECT_NE(rs.GetFieldFacts(&rs.m_k), nullptr);
  EXPECT_EQ(rs.GetFieldFacts(&rs.m_k)->replacedChars, 0);
  EXPECT_EQ(rs.GetFieldFacts(&rs.m_strSort), nullptr);
  EXPECT_EQ(rs.GetFieldFacts(nullptr), nullptr);
  EXPECT_EQ(FactsOf(rs, &rs.m_a).replacedChars, 1);
  EXPECT_TRUE(FactsOf(rs, &rs.m_yes).hasWhole);
  rs.MoveNext();
  ASSERT_TRUE(rs.IsEOF());
  EXPECT_EQ(rs.m_a, "?");  // the members stay as they were
  EXPECT_EQ(FactsOf(rs, &rs.m_a).replacedChars, 0);
  EXPECT_FALSE(FactsOf(rs, &rs.m_yes).hasWhole);
}

// A yes/no parameter is still sent as a number of type bit: TRUE matches 1,
// FALSE matches 0, NULL matches nothing.
class CYesParamSet : public CRecordset {
 public:
  CYesParamSet() : CRecordset(nullptr) {
    m_nFields = 1;
    m_nParams = 1;
  }
  std::int32_t m_k = 0;
  BOOL m_p = FALSE;
  CString GetDefaultConnect() override { return CString("ODBC;DSN=MS Access 2.0 Databases;"); }
  CString GetDefaultSQL() override { return CString("SELECT k FROM T WHERE yes = ? ORDER BY k"); }
  void DoFieldExchange(CFieldExchange* pFX) override {
    pFX->SetFieldType(CFieldExchange::outputColumn);
    RFX_Long(pFX, "k", m_k);
    pFX->SetFieldType(CFieldExchange::param);
    RFX_Bool(pFX, "p", m_p);
  }
};

TEST(FieldFacts, YesNoParametersStillGoOutAsBits) {
  OdbcSource source(std::string(kTable) +
                    "INSERT INTO T VALUES (1, 'a', 'b', 1); INSERT INTO T VALUES (2, 'a', 'b', 0);"
                    "INSERT INTO T VALUES (3, 'a', 'b', NULL);");
  CYesParamSet rs;
  auto keys = [&rs] {
    std::vector<std::int32_t> seen;
    EXPECT_TRUE(rs.Open());
    for (; !rs.IsEOF(); rs.MoveNext()) seen.push_back(rs.m_k);
    rs.Close();
    return seen;
  };
  rs.m_p = TRUE;
  EXPECT_EQ(keys(), std::vector<std::int32_t>{1});
  rs.m_p = FALSE;
  EXPECT_EQ(keys(), std::vector<std::int32_t>{2});
  rs.SetFieldNull(&rs.m_p, TRUE);
  EXPECT_EQ(keys(), std::vector<std::int32_t>{});
}

}  // namespace
