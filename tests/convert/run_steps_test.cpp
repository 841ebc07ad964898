// The conversion run in-process, with the six recordsets of a real source
// (SQLite through the driver manager and its ODBC driver), the per-table
// conversions and a real store file, its INI files in a folder of the
// test's own: what it shows while it works, the checks of the source before
// anything is written, and what it leaves in the store's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "convert/conversion_run.h"
#include "convert/table_conversions.h"
#include "demo/source_tables.h"
#include "store/ppstore.h"
#include "tests/support/ini_folder.h"
#include "tests/support/odbc_source.h"
#include "tests/support/temp_dir.h"

namespace telvane::test {
namespace {

namespace fs = std::filesystem;
using convert::RunOutcome;

// What the run showed, in order.
class NotedPresenter : public convert::RunPresenter {
 public:
  std::vector<std::string> shown;
  void ShowProgress() override { shown.push_back("progress window"); }
  void Progress(long converted) override {
    shown.push_back("converted " + std::to_string(converted));
  }
  void RemoveProgress() override { shown.push_back("progress window removed"); }
  void BeginWait() override { shown.push_back("hourglass"); }
  void EndWait() override { shown.push_back("hourglass ended"); }
  void Waiting(const std::string& text) override { shown.push_back("waiting: " + text); }
};

// A source made from `rows` after the six tables, morlex.ini naming the
// folder "data" of the test's own, and the six recordsets on one connection.
class InProcessRun {
 public:
  explicit InProcessRun(const std::string& rows, const std::string& schema = kSourceSchemaSql)
      : source_(schema + rows), data_(dir_.file("data")) {
    fs::create_directories(data_);
    std::ofstream(ini_.file("morlex.ini")) << "[Calvendra]\nuser_dir=" << data_ << "\n";
  }

  RunOutcome Run(convert::RunOptions options = {}) {
    CDatabase database;
    CAccPISet persons(&database);
    CAccPHSet contacts(&database);
    CAccCHSet conditions(&database);
    CAccDASet allergies(&database);
    CAccMHSet medications(&database);
    CAccVHSet vaccinations(&database);
    const convert::SourceSets sets{&database,  &persons,     &contacts,    &conditions,
                                   &allergies, &medications, &vaccinations};
    convert::TableConversions conversions(sets);
    presenter = {};
    return convert::ConversionRun(sets, conversions, presenter, std::move(options)).Run();
  }

  const OdbcSource& source() const { return source_; }
  std::string Store() const { return data_ + "/profiles.qor"; }
  std::string Report() const { return data_ + "/telvane-report.txt"; }
  // The names of the files in the store's folder.
  std::vector<std::string> DataFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(data_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  NotedPresenter presenter;

 private:
  TempDir dir_;
  IniFolder ini_;
  OdbcSource source_;
  std::string data_;
};

constexpr const char kTwoPersons[] =
    "INSERT INTO PPCorePITable (PPNum, PPPIFirstName, PPPILastName) VALUES (4, 'Bob', 'Ray'), (2, 'Ann', 'Lee');"
    "INSERT INTO PPCoreVHTable (PPNum, PPVHNum, PPVHType) VALUES (2, 1, 'Tetanus');";

TEST(RunInProcess, ConvertsEveryPersonUnderTheProgressWindowAndLeavesStoreAndReport) {
  InProcessRun run(kTwoPersons);
  const RunOutcome outcome = run.Run();
  EXPECT_EQ(outcome.kind, RunOutcome::Kind::kConverted) << outcome.message;
  EXPECT_EQ(outcome.ExitStatus(), 0);
  EXPECT_TRUE(outcome.notice.empty());
  EXPECT_EQ(outcome.message.rfind(
                "The conversion is complete: 2 persons converted, with 0 contacts, 0 conditions, "
                "0 drug allergies, 0 medications and 1 vaccination.\n",
                0),
            0u)
      << outcome.message;
  EXPECT_EQ(run.presenter.shown,
            (std::vector<std::string>{"hourglass", "progress window", "converted 1", "converted 2",
                                      "progress window removed", "hourglass ended"}));
  EXPECT_EQ(run.DataFiles(), (std::vector<std::string>{"profiles.qor", "telvane-report.txt"}));
  {
    QORProfile store(run.Store().c_str());
    ASSERT_EQ(store.GetNumNames(), 2);
    // In key order: person 2 first.
    EXPECT_EQ(store.GetID("Ann", "Lee"), 1u);
    EXPECT_EQ(store.GetNumVaccinations(store.GetID("Ann", "Lee")), 1);
  }

  // The same source again: every person is listed already.
  const RunOutcome again = run.Run();
  EXPECT_EQ(again.kind, RunOutcome::Kind::kFailed);
  EXPECT_NE(again.message.find("the source looks converted already"), std::string::npos)
      << again.message;
}

TEST(RunInProcess, ADryRunShowsWhatAConversionWouldGiveAndWritesNothing) {
  InProcessRun run(kTwoPersons);
  convert::RunOptions options;
  options.dryRun = true;
  const RunOutcome outcome = run.Run(options);
  EXPECT_TRUE(outcome.dryRun);
  EXPECT_EQ(outcome.kind, RunOutcome::Kind::kConverted) << outcome.message;
  EXPECT_EQ(outcome.message.rfind("Dry run: nothing was stored.", 0), 0u) << outcome.message;
  EXPECT_NE(outcome.message.find("2 persons would be converted"), std::string::npos)
      << outcome.message;
  EXPECT_TRUE(run.DataFiles().empty());
}

// The checks before the store is opened: a source that cannot be converted
// safely ends the run with a message that says why, and no file is made.
TEST(RunInProcess, ASourceThatFailsItsChecksChangesNothing) {
  struct Case {
    const char* name;
    std::string schema;
    std::string rows;
    const char* says;  // a part of the message
    bool internalError;
  } const cases[] = {
      {"a table missing", std::string(kSourceSchemaSql) + "DROP TABLE PPCoreDATable;", "",
       "PPCoreDATable", true},
      {"a column missing",
       std::string(kSourceSchemaSql) + "ALTER TABLE PPCoreMHTable DROP COLUMN PPMHComment;", "",
       "PPMHComment", true},
      {"two persons of one key", kSourceSchemaSql,
       "INSERT INTO PPCorePITable (PPNum, PPPIFirstName) VALUES (3, 'Ann'), (3, 'Bob');",
       "PPNum 3: given to 2 persons", false},
      {"a person without a key", kSourceSchemaSql,
       "INSERT INTO PPCorePITable (PPNum, PPPIFirstName) VALUES (NULL, 'Ann');",
       "no PPNum: 1 person", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InProcessRun run(c.rows, c.schema);
    const RunOutcome outcome = run.Run();
    EXPECT_EQ(outcome.kind, RunOutcome::Kind::kFailed);
    EXPECT_EQ(outcome.internalError, c.internalError);
    EXPECT_NE(outcome.message.find(c.says), std::string::npos) << outcome.message;
    EXPECT_NE(outcome.message.find("Nothing was converted"), std::string::npos) << outcome.message;
    EXPECT_TRUE(run.DataFiles().empty());
    EXPECT_TRUE(run.presenter.shown.empty());
  }
}

// Rows whose key no person has are left out, said in the report; the
// persons are converted.
TEST(RunInProcess, RowsOfNoPersonAreNamedAndTheRestIsConverted) {
  InProcessRun run(
      std::string(kTwoPersons) +
      "INSERT INTO PPCoreCHTable (PPNum, PPCHCondition) VALUES (9, 'Gout'), (9, 'Flu'), (NULL, 'x');");
  const RunOutcome outcome = run.Run();
  EXPECT_EQ(outcome.kind, RunOutcome::Kind::kLeftOut);
  EXPECT_NE(outcome.message.find(
                "PPCoreCHTable.PPNum: 2 rows with the key 9, which no person has: not converted"),
            std::string::npos)
      << outcome.message;
  EXPECT_NE(outcome.message.find(
                "PPCoreCHTable.PPNum: 1 row without a key, so of no person: not converted"),
            std::string::npos)
      << outcome.message;
  QORProfile store(run.Store().c_str());
  EXPECT_EQ(store.GetNumNames(), 2);
}

}  // namespace
}  // namespace telvane::test
