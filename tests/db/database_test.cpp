// Connections through the real driver manager: the "ODBC;" marker, and the
// driver manager's or driver's own diagnostic when the connect string is not
// enough.
#include "db/database.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "db/db_exception.h"
#include "tests/support/odbc_source.h"

namespace {

using telvane::test::OdbcSource;
using telvane::test::WriteDsnFile;

const char kConnect[] = "ODBC;DSN=MS Access 2.0 Databases;";

// Opens a connection and tells whether it failed with the SQLSTATE and a
// message holding text (also in the readable message); prints the message.
bool FailsWith(const char* connect, const char* state, const char* text) {
  CDatabase db;
  try {
    db.Open(nullptr, FALSE, FALSE, connect);
  } catch (const CDBException& e) {
    const std::string message = e.GetErrorMessage().str();
    std::cerr << message << "\n";
    return e.m_nRetCode == SQL_ERROR && e.m_strSQLState == state &&
           e.m_strError.str().find(text) != std::string::npos &&
           message.find(text) != std::string::npos && message.find(state) != std::string::npos &&
           message == e.what() && !db.IsOpen();
  }
  std::cerr << "connected\n";
  return false;
}

TEST(Database, ConnectsWithoutTheMarkerAndQuotesNames) {
  OdbcSource source("CREATE TABLE T (a integer);");
  CDatabase db;
  ASSERT_TRUE(db.Open(nullptr, FALSE, FALSE, kConnect));
  EXPECT_TRUE(db.IsOpen());
  const std::string connect = db.GetConnect().str();
  EXPECT_EQ(connect.rfind("ODBC;DSN=MS Access 2.0 Databases;", 0), 0u) << connect;
  EXPECT_NE(connect.find(source.driverDatabasePath()), std::string::npos) << connect;
  EXPECT_EQ(db.QuoteName("PPNum"), "\"PPNum\"");
  EXPECT_EQ(db.QuoteName("a\"b"), "\"a\"\"b\"");
  db.Close();
  EXPECT_FALSE(db.IsOpen());
  // A closed connection opens again.
  EXPECT_TRUE(db.Open("MS Access 2.0 Databases"));
}

// A data source the driver manager did not find stays unknown to the process
// for a while, even once a DSN file names it, and one it found stays known:
// these run in a fresh child process.
TEST(Database, MissingDataSourceCarriesTheDriverManagersDiagnostic) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* dsnInFile;
    const char* connect;
  };
  const Case cases[] = {
      {"Another Source", kConnect},
      {"MS Access 2.0 Databases", "ODBC;"},
  };
  for (const Case& c : cases) {
    OdbcSource source("CREATE TABLE T (a integer);", c.dsnInFile);
    EXPECT_EXIT(std::exit(FailsWith(c.connect, "IM002",
                                    "[unixODBC][Driver Manager]Data source name not found")
                              ? 0
                              : 1),
                ::testing::ExitedWithCode(0), "")
        << c.connect;
  }
}

TEST(Database, MissingDatabaseFileCarriesTheDriversDiagnostic) {
  OdbcSource source("CREATE TABLE T (a integer);");
  WriteDsnFile(source.iniPath(), telvane::test::kSourceDsn, source.dir().file("missing.db"));
  EXPECT_TRUE(FailsWith(kConnect, "S1000", "[SQLite]connect failed"));
}

TEST(Database, OwnErrorCodesHaveTheirTexts) {
  struct Case {
    RETCODE code;
    const char* text;
  };
  const Case cases[] = {
      {AFX_SQL_ERROR_FIELD_SCHEMA_MISMATCH,
       "Unexpected column data types were returned from query."},
      {AFX_SQL_ERROR_DATA_TRUNCATED, "Data truncated"},
  };
  for (const Case& c : cases) {
    CDBException e(c.code, SQL_HANDLE_STMT, SQL_NULL_HANDLE);
    EXPECT_EQ(e.m_nRetCode, c.code);
    EXPECT_EQ(e.m_strError, c.text);
    EXPECT_EQ(e.GetErrorMessage(), c.text);
    EXPECT_TRUE(e.m_strSQLState.IsEmpty());
  }
}

}  // namespace
