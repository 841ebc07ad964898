// What the recordset asks of its exchange functions when it is only opened,
// moved and closed: exactly the operations a read-only recordset needs.
#include "db/recordset.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/odbc_source.h"

namespace {

using telvane::test::OdbcSource;

class CRecordingSet : public CRecordset {
 public:
  CRecordingSet() : CRecordset(nullptr) { m_nFields = 1; }
  std::int32_t m_n = 0;
  std::vector<UINT> operations;

  CString GetDefaultConnect() override { return CString("ODBC;DSN=MS Access 2.0 Databases;"); }
  CString GetDefaultSQL() override { return CString("T"); }
  void DoFieldExchange(CFieldExchange* pFX) override {
    operations.push_back(pFX->m_nOperation);
    pFX->SetFieldType(CFieldExchange::outputColumn);
    RFX_Long(pFX, "n", m_n);
  }
};

TEST(Recordset, ReadOnlyUseStartsOnlyItsOperations) {
  using F = CFieldExchange;
  struct Case {
    const char* rows;
    const char* filter;
    std::vector<UINT> expected;
  };
  const Case cases[] = {
      {"INSERT INTO T VALUES (1); INSERT INTO T VALUES (2);",
       "",
       {F::SetFieldDirty, F::Name, F::BindFieldToColumn, F::Fixup, F::Fixup}},
      {"INSERT INTO T VALUES (1);",
       "n = 5",
       {F::SetFieldDirty, F::Name, F::BindFieldToColumn, F::SetFieldNull}},
  };
  for (const Case& c : cases) {
    OdbcSource source(std::string("CREATE TABLE T (n integer);") + c.rows);
    CRecordingSet rs;
    rs.m_strFilter = c.filter;
    ASSERT_TRUE(rs.Open());
    while (!rs.IsEOF()) rs.MoveNext();
    rs.Close();
    EXPECT_EQ(rs.operations, c.expected) << c.filter;
    ASSERT_NE(rs.m_pDatabase, nullptr);  // its own connection stays for the next open
    EXPECT_TRUE(rs.m_pDatabase->IsOpen());
  }
}

// The connection a recordset made for itself serves its later opens: each
// open runs its own query and sees rows written in between, and an open that
// failed leaves nothing behind that stops the next one.
TEST(Recordset, ReopensOnItsOwnConnection) {
  OdbcSource source("CREATE TABLE T (n integer); INSERT INTO T VALUES (1);");
  CRecordingSet rs;
  auto rows = [&rs](const char* filter) {
    rs.m_strFilter = filter;
    std::vector<std::int32_t> seen;
    EXPECT_TRUE(rs.Open());
    for (; !rs.IsEOF(); rs.MoveNext()) seen.push_back(rs.m_n);
    rs.Close();
    return seen;
  };
  EXPECT_EQ(rows(""), std::vector<std::int32_t>{1});
  CDatabase* const first = rs.m_pDatabase;
  source.Execute("INSERT INTO T VALUES (2); INSERT INTO T VALUES (3);");
  EXPECT_EQ(rows("n >= 2"), (std::vector<std::int32_t>{2, 3}));
  EXPECT_EQ(rs.m_pDatabase, first);

  rs.m_strFilter = "no_such_column = 1";
  EXPECT_THROW(rs.Open(), CDBException);
  EXPECT_FALSE(rs.IsOpen());
  EXPECT_EQ(rs.m_pDatabase, nullptr);
  EXPECT_EQ(rows("n <> 2"), (std::vector<std::int32_t>{1, 3}));
}

// A recordset on a query of its own names the query in its errors.
class CQuerySet : public CRecordset {
 public:
  CQuerySet() : CRecordset(nullptr) { m_nFields = 1; }
  std::int32_t m_n = 0;
  CString GetDefaultConnect() override { return CString("ODBC;DSN=MS Access 2.0 Databases;"); }
  CString GetDefaultSQL() override { return CString("SELECT n FROM T"); }
  void DoFieldExchange(CFieldExchange* pFX) override {
    pFX->SetFieldType(CFieldExchange::outputColumn);
    RFX_Long(pFX, "n", m_n);
  }
};

TEST(Recordset, ErrorsNameTheQueryRun) {
  OdbcSource source("CREATE TABLE T (n integer); INSERT INTO T VALUES (1);");
  CQuerySet rs;
  rs.m_strFilter = "no_such_column = 1";
  try {
    rs.Open();
    ADD_FAILURE() << "the open succeeded";
  } catch (const CDBException& e) {
    EXPECT_EQ(e.m_strError, "[SQLite]no such column: no_such_column (1)");
    EXPECT_EQ(e.m_strContext, "While running \"SELECT n FROM T\".");
    EXPECT_EQ(e.GetErrorMessage(),
              "[SQLite]no such column: no_such_column (1) (SQLSTATE S1000)\n"
              "While running \"SELECT n FROM T\".");
  }
}

}  // namespace
