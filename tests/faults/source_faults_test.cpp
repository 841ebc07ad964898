// The converter on sources that are broken or odd: each run must end with a
// status and message that fit, never a crash or hang, and a store that
// qordump finds sound and that lists the persons the run says it converted.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "store/ppstore.h"
#include "tests/faults/converter_run.h"
#include "tests/support/odbc_source.h"
#include "tests/support/source_schema.h"

namespace telvane::test::faults {
namespace {

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

std::string Persons(int from, int to) {
  std::string sql;
  for (int k = from; k <= to; ++k) {
    sql += "INSERT INTO PPCorePITable (PPNum, PPPIFirstName, PPPILastName) VALUES (" + std::to_string(k) +
           ", 'P" + std::to_string(k) + "', 'Lee');\n";
  }
  return sql;
}

const std::string kOnePerson =
    "INSERT INTO PPCorePITable (PPNum, PPPIFirstName, PPPILastName) VALUES (1, 'Ann', 'Lee');\n"
    "INSERT INTO PPCoreCHTable (PPNum, PPCHNum, PPCHCondition) VALUES (1, 1, 'Asthma');\n";

std::string Contacts(int count) {
  std::string sql;
  for (int i = 0; i < count; ++i) {
    sql += "INSERT INTO PPCorePHTable (PPNum, PPPHNum, PPPHTypeNum, PPPHName) VALUES (1, " +
           std::to_string(i) + ", 1, 'Contact " + std::to_string(i) + "');\n";
  }
  return sql;
}

struct SourceCase {
  const char* name;
  std::string sql;          // run after the six tables are made
  bool otherDsn;            // the DSN file names another data source
  int status;               // the run's exit status
  const char* says;         // a part of what the run says
  int listed;               // persons the store lists afterwards
  const char* firstName;    // the first listed person's first name, when checked
};

void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

class SourceFaultTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(SourceFaultTest, TheRunEndsAsItSaysWithASoundStore) {
  const SourceCase& c = GetParam();
  ConverterSetup setup(std::string(kSourceSchemaSql) + c.sql);
  if (c.otherDsn) WriteDsnFile(setup.dir().file("odbc.ini"), "Some Other Source", setup.DatabasePath());
  const RunResult run = setup.Convert();
  ASSERT_TRUE(run.exited) << run.Describe();
  EXPECT_EQ(run.exitCode, c.status) << run.Describe();
  const std::string said = run.out + run.err;
  EXPECT_NE(said.find(c.says), std::string::npos) << said;

  const RunResult check = Qordump({"--check", setup.StorePath()});
  EXPECT_EQ(check.out, "sound\n") << check.Describe();
  QORProfile profile(setup.StorePath().c_str());
  ASSERT_FALSE(profile.GetStatus().Failed()) << profile.GetStatus().message;
  EXPECT_EQ(profile.GetNumNames(), c.listed);
  if (c.firstName != nullptr && c.listed > 0) {
    EXPECT_STREQ(profile.GetAllNames()[0].FirstName, c.firstName);
  }
}

const SourceCase kCases[] = {
    {"missing_data_source", kOnePerson, true, 1, "MS Access 2.0 Databases", 0, nullptr},
    {"missing_table", kOnePerson + "DROP TABLE PPCoreVHTable;\n", false, 1, "PPCoreVHTable", 1, "Ann"},
    {"missing_column",
     kOnePerson + "ALTER TABLE PPCoreDATable DROP COLUMN PPDAComment;\n", false, 1, "PPDAComment", 1,
     "Ann"},
    {"wrong_column_type",
     kOnePerson +
         "DROP TABLE PPCoreMHTable;\n"
         "CREATE TABLE PPCoreMHTable (PPNum smallint, PPMHNum varchar(20), PPMHDrugCode varchar(255),"
         " PPMHNowTaking bit, PPMHComment text, PPMHDrugName varchar(255), PPMHStartedTaking date,"
         " PPMHStoppedTaking date);\n",
     false, 1, "MS Access 2.0 Databases", 1, "Ann"},
    {"null_in_every_column",
     "INSERT INTO PPCorePITable DEFAULT VALUES;\n"
     "INSERT INTO PPCorePHTable DEFAULT VALUES;\nINSERT INTO PPCoreCHTable DEFAULT VALUES;\n"
     "INSERT INTO PPCoreDATable DEFAULT VALUES;\nINSERT INTO PPCoreMHTable DEFAULT VALUES;\n"
     "INSERT INTO PPCoreVHTable DEFAULT VALUES;\n",
     false, 0, "Personal Profile Conversion", 1, ""},
    {"negative_and_duplicate_keys",
     "INSERT INTO PPCorePITable (PPNum, PPPIFirstName) VALUES (-5, 'Neg'), (7, 'Dup'), (7, 'Dup'),"
     " (-32768, 'Min'), (32767, 'Max');\n"
     "INSERT INTO PPCoreCHTable (PPNum, PPCHNum, PPCHCondition) VALUES (-5, 1, 'A'), (7, 2, 'B');\n",
     false, 0, "Personal Profile Conversion", 5, nullptr},
    {"texts_of_255_characters",
     "INSERT INTO PPCorePITable (PPNum, PPPIFirstName, PPPIStreet) VALUES (1, 'Ann', '" +
         Repeat("s", 255) + "');\nINSERT INTO PPCoreCHTable (PPNum, PPCHNum, PPCHCondition, PPCHComment)"
         " VALUES (1, 1, '" + Repeat("c", 255) + "', '" + Repeat("x", 255) + "');\n",
     false, 0, "too long to display", 1, "Ann"},
    {"texts_of_256_characters",
     "INSERT INTO PPCorePITable (PPNum, PPPIFirstName, PPPIStreet) VALUES (1, 'Ann', '" +
         Repeat("s", 256) + "');\n",
     false, 1, "MS Access 2.0 Databases", 0, nullptr},
    {"characters_outside_windows_1252",
     "INSERT INTO PPCorePITable (PPNum, PPPIFirstName) VALUES (1, '\xE4\xB8\xAD\xE6\x96\x87');\n",
     false, 0, "Personal Profile Conversion", 1, "??"},
    {"invalid_utf8_from_the_driver",
     "INSERT INTO PPCorePITable (PPNum, PPPIFirstName) VALUES (1, CAST(X'41C328FF' AS TEXT));\n",
     false, 0, "Personal Profile Conversion", 1, "A?(?"},
    {"thirty_persons", Persons(1, 30), false, 2, "no room", 24, nullptr},
    {"more_rows_than_a_list_holds", kOnePerson + Contacts(50), false, 2, "is full", 1, "Ann"},
};

INSTANTIATE_TEST_SUITE_P(Sources, SourceFaultTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace telvane::test::faults
