// What the recordset asks of its exchange functions when it is only opened,
// moved and closed: exactly the operations a read-only recordset needs.
#include "platform/db/recordset.h"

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
      {"INSERT INTO T VALUES (1); INSERT INTO T VALUES (2);", "",
       {F::SetFieldDirty, F::Name, F::BindFieldToColumn, F::Fixup, F::Fixup}},
      {"INSERT INTO T VALUES (1);", "n = 5", {F::SetFieldDirty, F::Name, F::BindFieldToColumn, F::SetFieldNull}},
  };
  for (const Case& c : cases) {
    OdbcSource source(std::string("CREATE TABLE T (n integer);") + c.rows);
    CRecordingSet rs;
    rs.m_strFilter = c.filter;
    ASSERT_TRUE(rs.Open());
    while (!rs.IsEOF()) rs.MoveNext();
    rs.Close();
    EXPECT_EQ(rs.operations, c.expected) << c.filter;
    EXPECT_EQ(rs.m_pDatabase, nullptr);  // its own connection went with Close
  }
}

}  // namespace
