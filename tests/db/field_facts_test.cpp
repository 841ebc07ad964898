// What a recordset tells of each bound field of the current row beyond the
// member's value, through the real driver manager and SQLite ODBC driver:
// characters of a text that Windows-1252 cannot hold, a NUL in a text, and
// how a yes/no value was read.
#include "db/recordset.h"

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
      {"'\xC5\x81ukasz'", "'Nguy\xE1\xBB\x85n \xE4\xB8\xAD'", "?ukasz", 1,
       2},                                               // Ł; ễ and a CJK sign
      {"CAST(X'61FF62' AS TEXT)", "NULL", "a?b", 1, 0},  // an invalid byte
      {"'\xE2\x82\xAC \xC5\x92'", "'\xF0\x9F\x98\x80\xF0\x9F\x98\x80'", "\x80 \x8C", 0,
       2},                           // € Œ fit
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
  OdbcSource source(
      std::string(kTable) +
      "INSERT INTO T VALUES (1, 'A' || char(0) || 'B', CAST(X'43004400' AS TEXT), 1);");
  CFactsSet rs;
  ASSERT_TRUE(rs.Open());
  EXPECT_EQ(rs.m_a, "A");
  EXPECT_EQ(rs.m_b, "C");
  EXPECT_FALSE(FactsOf(rs, &rs.m_a).heldNul);
  EXPECT_FALSE(FactsOf(rs, &rs.m_b).heldNul);
}

// Every shape of yes/no value a source holds, read from the driver's text:
// the number, the word of a text export, or anything else.
TEST(FieldFacts, YesNoValuesOfEveryShapeAreReadWhole) {
  using Read = CRecordset::FieldFacts::YesNo;
  struct Case {
    std::string stored;  // SQL expression
    BOOL member;
    Read read;
    const char* text;  // the facts' text of a value that is not plain
  };
  const Case cases[] = {
      {"-1", TRUE, Read::kPlain, ""},  // Access's yes; as SQL_C_BIT this driver gives 0
      {"0", FALSE, Read::kPlain, ""},
      {"1", TRUE, Read::kPlain, ""},
      {"'-1'", TRUE, Read::kPlain, ""},  // a number-like text is stored as the number
      {"CAST('1' AS TEXT)", TRUE, Read::kPlain, ""},
      {"2", TRUE, Read::kOtherNumber, "2"},
      {"-32768", TRUE, Read::kOtherNumber, "-32768"},
      {"4294967296", TRUE, Read::kOtherNumber, "4294967296"},  // no 32-bit wrap to 0
      {"0.5", TRUE, Read::kOtherNumber, "0.5"},
      {"1.5", TRUE, Read::kOtherNumber, "1.5"},
      {"-0.25", TRUE, Read::kOtherNumber, "-0.25"},
      {"1e300", TRUE, Read::kOtherNumber, "1.0e+300"},  // as this driver writes it
      {"'1.0'", TRUE, Read::kPlain, ""},  // a column of numbers stores it as the number 1
      {"CAST('1e' AS TEXT)", FALSE, Read::kOtherText, "1e"},
      {"'True'", TRUE, Read::kWord, "True"},
      {"'FALSE'", FALSE, Read::kWord, "FALSE"},
      {"'yes'", TRUE, Read::kWord, "yes"},
      {"'No'", FALSE, Read::kWord, "No"},
      {"'on'", TRUE, Read::kWord, "on"},
      {"'Off '", FALSE, Read::kWord, "Off "},
      {"'maybe'", FALSE, Read::kOtherText, "maybe"},
      {"'Y'", FALSE, Read::kOtherText, "Y"},
      {"''", FALSE, Read::kOtherText, ""},
      {"'1 or 2'", FALSE, Read::kOtherText, "1 or 2"},
      {"'0x1'", FALSE, Read::kOtherText, "0x1"},
      {"'inf'", FALSE, Read::kOtherText, "inf"},
      {"'Jos\xC3\xA9'", FALSE, Read::kOtherText, "Jos\xE9"},             // in Windows-1252
      {"'" + std::string(100, 'y') + "'", FALSE, Read::kOtherText, ""},  // only its beginning
      {"NULL", AFX_RFX_BOOL_PSEUDO_NULL, Read::kNone, ""},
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
    EXPECT_EQ(rs.IsFieldNull(&rs.m_yes), c.read == Read::kNone);
    const CRecordset::FieldFacts& facts = FactsOf(rs, &rs.m_yes);
    EXPECT_EQ(facts.yesNo, c.read);
    if (c.stored.size() > 100) {
      EXPECT_EQ(facts.sourceText, std::string(64, 'y') + "...");
    } else {
      EXPECT_EQ(facts.sourceText, c.text);
    }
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
  EXPECT_EQ(FactsOf(rs, &rs.m_yes).yesNo, CRecordset::FieldFacts::YesNo::kPlain);
  rs.MoveNext();
  ASSERT_TRUE(rs.IsEOF());
  EXPECT_EQ(rs.m_a, "?");  // the members stay as they were
  EXPECT_EQ(FactsOf(rs, &rs.m_a).replacedChars, 0);
  EXPECT_EQ(FactsOf(rs, &rs.m_yes).yesNo, CRecordset::FieldFacts::YesNo::kNone);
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
