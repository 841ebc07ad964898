// The converter on sources that are broken or odd. A source it cannot
// convert whole (a missing table or column, a wrong column type, person keys
// that are missing, repeated or out of range, a text longer than its column)
// is refused before the store is opened: status 1, the problem named, and
// nothing made in the user directory. One it can convert ends with status 0
// or 2 (something stored differently or left out, named in the report), a
// store that qordump finds sound with the persons expected, and the report.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "demo/source_tables.h"
#include "store/ppstore.h"
#include "tests/faults/converter_run.h"
#include "tests/support/odbc_source.h"

namespace telvane::test::faults {
namespace {

namespace fs = std::filesystem;

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

std::string Persons(int from, int to) {
  std::string sql;
  for (int k = from; k <= to; ++k) {
    sql += "INSERT INTO PPCorePITable (PPNum, PPPIFirstName, PPPILastName) VALUES (" +
           std::to_string(k) + ", 'P" + std::to_string(k) + "', 'Lee');\n";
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
  std::string sql;        // run after the six tables are made
  bool otherDsn;          // the DSN file names another data source
  int status;             // the run's exit status
  const char* says;       // a part of what the run says
  int listed;             // persons the store lists afterwards (status 0 and 2)
  const char* firstName;  // the first listed person's first name, when checked
};

void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

class SourceFaultTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(SourceFaultTest, TheRunEndsAsItSaysWithASoundStoreOrNone) {
  const SourceCase& c = GetParam();
  ConverterSetup setup(std::string(kSourceSchemaSql) + c.sql);
  if (c.otherDsn)
    WriteDsnFile(setup.dir().file("odbc.ini"), "Some Other Source", setup.DatabasePath());
  const RunResult run = setup.Convert();
  ASSERT_TRUE(run.exited) << run.Describe();
  EXPECT_EQ(run.exitCode, c.status) << run.Describe();
  const std::string said = run.out + run.err;
  EXPECT_NE(said.find(c.says), std::string::npos) << said;

  if (c.status == 1) {
    EXPECT_NE(said.find("Nothing was converted"), std::string::npos) << said;
    EXPECT_TRUE(FolderFiles(setup.DataFolder()).empty())
        << "a refused source left files in the user directory";
    return;
  }
  EXPECT_NE(said.find("The conversion is complete"), std::string::npos) << said;
  EXPECT_TRUE(fs::exists(setup.DataFolder() + "/telvane-report.txt"));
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
    {"missing_table", kOnePerson + "DROP TABLE PPCoreVHTable;\n", false, 1, "PPCoreVHTable", 0,
     nullptr},
    {"missing_column", kOnePerson + "ALTER TABLE PPCoreDATable DROP COLUMN PPDAComment;\n", false,
     1, "PPDAComment", 0, nullptr},
    {"wrong_column_type",
     kOnePerson +
         "DROP TABLE PPCoreMHTable;\n"
         "CREATE TABLE PPCoreMHTable (PPNum smallint, PPMHNum varchar(20), PPMHDrugCode varchar(255),"
         " PPMHNowTaking bit, PPMHComment text, PPMHDrugName varchar(255), PPMHStartedTaking date,"
         " PPMHStoppedTaking date);\n",
     false, 1, "PPMHNum", 0, nullptr},
    {"null_in_every_column",
     "INSERT INTO PPCorePITable DEFAULT VALUES;\n"
     "INSERT INTO PPCorePHTable DEFAULT VALUES;\nINSERT INTO PPCoreCHTable DEFAULT VALUES;\n"
     "INSERT INTO PPCoreDATable DEFAULT VALUES;\nINSERT INTO PPCoreMHTable DEFAULT VALUES;\n"
     "INSERT INTO PPCoreVHTable DEFAULT VALUES;\n",
     false, 1, "no PPNum", 0, nullptr},
    {"duplicate_keys",
     "INSERT INTO PPCorePITable (PPNum, PPPIFirstName) VALUES (-5, 'Neg'), (7, 'Dup'), (7, 'Dup');\n"
     "INSERT INTO PPCoreCHTable (PPNum, PPCHNum, PPCHCondition) VALUES (-5, 1, 'A'), (7, 2, 'B');\n",
     false, 1, "PPNum 7", 0, nullptr},
    {"key_out_of_range",
     "INSERT INTO PPCorePITable (PPNum, PPPIFirstName) VALUES (1, 'Ann'), (32768, 'Big');\n", false,
     1, "32768", 0, nullptr},
    {"negative_and_extreme_keys",
     "INSERT INTO PPCorePITable (PPNum, PPPIFirstName) VALUES (-5, 'Neg'), (-32768, 'Min'), (32767, 'Max');\n"
     "INSERT INTO PPCoreCHTable (PPNum, PPCHNum, PPCHCondition) VALUES (-5, 1, 'A'), (32767, 2, 'B');\n",
     false, 0, "The conversion is complete", 3, nullptr},
    {"texts_of_255_characters",
     "INSERT INTO PPCorePITable (PPNum, PPPIFirstName, PPPIStreet) VALUES (1, 'Ann', '" +
         Repeat("s", 255) +
         "');\nINSERT INTO PPCoreCHTable (PPNum, PPCHNum, PPCHCondition, PPCHComment)"
         " VALUES (1, 1, '" +
         Repeat("c", 255) + "', '" + Repeat("x", 255) + "');\n",
     false, 2, "cut from 255 to 25 characters", 1, "Ann"},
    {"texts_of_256_characters",
     "INSERT INTO PPCorePITable (PPNum, PPPIFirstName, PPPIStreet) VALUES (1, 'Ann', '" +
         Repeat("s", 256) + "');\n",
     false, 1, "Data truncated", 0, nullptr},
    {"characters_outside_windows_1252",
     "INSERT INTO PPCorePITable (PPNum, PPPIFirstName) VALUES (1, '\xE4\xB8\xAD\xE6\x96\x87');\n",
     false, 2, "2 characters that Windows-1252 cannot hold, stored as \"?\"", 1, "??"},
    {"invalid_utf8_from_the_driver",
     "INSERT INTO PPCorePITable (PPNum, PPPIFirstName) VALUES (1, CAST(X'41C328FF' AS TEXT));\n",
     false, 2, "2 characters that Windows-1252 cannot hold, stored as \"?\"", 1, "A?(?"},
    {"thirty_persons", Persons(1, 30), false, 2, "holds at most 24 persons", 24, nullptr},
    {"more_rows_than_a_list_holds", kOnePerson + Contacts(50), false, 2, "is full", 1, "Ann"},
};

INSTANTIATE_TEST_SUITE_P(Sources, SourceFaultTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace telvane::test::faults
