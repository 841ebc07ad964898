// Yes/no values through the drivers of PostgreSQL and MariaDB, read as the
// SQLite driver's are: each server holds a yes/no as its own kind
// (PostgreSQL's boolean, MariaDB's BIT(1), which its driver hands over as
// one raw byte whatever C type is asked for), and every value it can hold
// (no, yes, NULL) must come out the same, read silently, in the recordsets
// and in the store the converter makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "demo/source_tables.h"
#include "source/acc_sets.h"
#include "tests/faults/process.h"
#include "tests/support/child_sanitizers.h"
#include "tests/support/odbc_source.h"
#include "tests/support/sql_server.h"
#include "tests/support/temp_dir.h"

namespace telvane::test {
namespace {

namespace fs = std::filesystem;
using Kind = SqlServer::Kind;
using Read = CRecordset::FieldFacts::YesNo;

// Every combination of the values a server holds, in the three flags of a
// person and in the medication's flag the conversion does not carry over.
constexpr const char kRows[] = R"sql(
INSERT INTO PPCorePITable (PPNum, PPPIFirstName, PPPILastName, PPPIFemale, PPPIPregnant, PPPIBreastFeeding)
  VALUES (1, 'Ann', 'Lee', 1, 0, NULL), (2, 'Bob', 'Lee', 0, 1, 1), (3, 'Cy', 'Lee', NULL, NULL, 0);
INSERT INTO PPCoreMHTable (PPNum, PPMHNum, PPMHDrugName, PPMHNowTaking)
  VALUES (1, 1, 'Zinc', 1), (2, 2, 'Iron', 0), (3, 3, 'Salt', NULL);
)sql";

// The flags of every person row and medication row as one connection reads
// them: the member, and how the value was read.
struct Flag {
  BOOL value;
  Read read;
  bool operator==(const Flag&) const = default;
};
std::vector<Flag> ReadFlags(const std::string& connect) {
  CDatabase db;
  EXPECT_TRUE(db.Open(nullptr, FALSE, FALSE, connect.c_str()));
  std::vector<Flag> flags;
  CAccPISet persons(&db);
  persons.m_strSort = "PPNum";
  EXPECT_TRUE(persons.Open());
  for (; !persons.IsEOF(); persons.MoveNext()) {
    for (const BOOL* member :
         {&persons.m_PPPIFemale, &persons.m_PPPIPregnant, &persons.m_PPPIBreastFeeding})
      flags.push_back({*member, persons.GetFieldFacts(member)->yesNo});
  }
  persons.Close();
  CAccMHSet medications(&db);
  medications.m_strSort = "PPNum";
  EXPECT_TRUE(medications.Open());
  for (; !medications.IsEOF(); medications.MoveNext())
    flags.push_back({medications.m_PPMHNowTaking,
                     medications.GetFieldFacts(&medications.m_PPMHNowTaking)->yesNo});
  return flags;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A conversion by build/telvane through the DSN file text into a new store:
// its status, standard error and store.
struct Conversion {
  RunResult result;
  std::string store;
};
Conversion Convert(const std::string& dsnText) {
  TempDir dir;
  fs::create_directories(dir.path() / "data");
  fs::create_directories(dir.path() / "config");
  std::ofstream(dir.path() / "odbc.ini") << dsnText;
  std::ofstream(dir.path() / "config/morlex.ini")
      << "[Calvendra]\nuser_dir=" << dir.file("data") << "\n";
  RunOptions options;
  options.args = {TELVANE_EXE};
  options.unset = {"DISPLAY", "WAYLAND_DISPLAY", "ASAN_OPTIONS", "LSAN_OPTIONS"};
  options.env = {{"XDG_CONFIG_HOME", dir.file("config")},
                 {"ODBCINI", dir.file("odbc.ini")},
                 {"TELVANE_UI", "terminal"}};
  for (auto& setting : ChildSanitizerSettings()) options.env.push_back(std::move(setting));
  Conversion c;
  c.result = Run(options);
  c.store = ReadText(dir.path() / "data/profiles.qor");
  return c;
}

class YesNoThroughDrivers : public ::testing::TestWithParam<Kind> {};

TEST_P(YesNoThroughDrivers, EveryValueAServerHoldsIsReadAsThroughTheSqliteDriver) {
  const SqlServer& server = TestServer(GetParam());
  TempDir dir;
  const std::string sqlite = dir.file("source.db");
  BuildSqliteDatabase(sqlite, std::string(kSourceSchemaSql) + kRows);
  std::string why;
  ASSERT_TRUE(server.CopySqliteDatabase(sqlite, "yesno", why)) << why;

  // In this process each data source name keeps its first driver: the
  // server's has a name of its own.
  const std::string serverDsn = std::string("Telvane yes/no ") + server.name();
  const std::string ini = dir.file("odbc.ini");
  std::ofstream(ini) << DsnFileText(kSourceDsn, sqlite) << "\n"
                     << server.DsnText(serverDsn, "yesno");
  ScopedOdbcIni odbcIni(ini);
  const std::vector<Flag> expected = {
      {TRUE, Read::kPlain},
      {FALSE, Read::kPlain},
      {AFX_RFX_BOOL_PSEUDO_NULL, Read::kNone},  // Ann
      {FALSE, Read::kPlain},
      {TRUE, Read::kPlain},
      {TRUE, Read::kPlain},  // Bob
      {AFX_RFX_BOOL_PSEUDO_NULL, Read::kNone},
      {AFX_RFX_BOOL_PSEUDO_NULL, Read::kNone},
      {FALSE, Read::kPlain},  // Cy
      {TRUE, Read::kPlain},
      {FALSE, Read::kPlain},
      {AFX_RFX_BOOL_PSEUDO_NULL, Read::kNone},  // medications
  };
  EXPECT_EQ(ReadFlags(std::string("ODBC;DSN=") + kSourceDsn + ";"), expected);
  EXPECT_EQ(ReadFlags("ODBC;DSN=" + serverDsn + ";"), expected) << "through " << server.driver();

  // The converter stores the same, and has nothing to say.
  const Conversion bySqlite = Convert(DsnFileText(kSourceDsn, sqlite));
  const Conversion byServer = Convert(server.DsnText(kSourceDsn, "yesno"));
  ASSERT_TRUE(bySqlite.result.exited && bySqlite.result.exitCode == 0)
      << bySqlite.result.Describe();
  EXPECT_TRUE(byServer.result.exited && byServer.result.exitCode == 0)
      << byServer.result.Describe();
  EXPECT_FALSE(byServer.store.empty());
  EXPECT_TRUE(byServer.store == bySqlite.store) << "the store differs from the SQLite driver's";
}

INSTANTIATE_TEST_SUITE_P(Servers, YesNoThroughDrivers,
                         ::testing::Values(Kind::kPostgreSql, Kind::kMariaDb),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                           return std::string(info.param == Kind::kPostgreSql ? "PostgreSQL"
                                                                              : "MariaDB");
                         });

}  // namespace
}  // namespace telvane::test
