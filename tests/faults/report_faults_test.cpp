// The conversion run in this process with the fault file system in the
// system's place: the report's file goes through it as the store does, so a
// fault in the report's writing is met where the store's would be, and the
// run ends as it says: status 1, the report's or the store's message, no
// store, and the earlier report as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "convert/conversion_run.h"
#include "convert/table_conversions.h"
#include "demo/source_tables.h"
#include "platform/file_system.h"
#include "tests/faults/converter_run.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/odbc_source.h"
#include "tests/support/temp_dir.h"

namespace telvane::test::faults {
namespace {

// The run shows nothing here: what it ends with is its outcome.
class Unseen : public convert::RunPresenter {
 public:
  void ShowProgress() override {}
  void Progress(long) override {}
  void RemoveProgress() override {}
  void BeginWait() override {}
  void EndWait() override {}
  void Waiting(const std::string&) override {}
};

// One person's source, a morlex.ini naming a data folder that holds an
// earlier report, and the six recordsets on one connection.
class InProcessRun {
 public:
  InProcessRun()
      : source_(
            std::string(kSourceSchemaSql) +
            "INSERT INTO PPCorePITable (PPNum, PPPIFirstName, PPPILastName) VALUES (1, 'Ann', 'Lee');"
            "INSERT INTO PPCoreCHTable (PPNum, PPCHNum, PPCHCondition) VALUES (1, 1, 'Asthma');"),
        contacts_(&database_),
        conditions_(&database_),
        allergies_(&database_),
        medications_(&database_),
        vaccinations_(&database_),
        persons_(&database_) {
    std::ofstream(config_.file("morlex.ini"))
        << "[Calvendra]\nuser_dir=" << config_.path().string() << "\n";
    std::ofstream(Report(), std::ios::binary) << kEarlierReport;
    setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
  }
  ~InProcessRun() { unsetenv("XDG_CONFIG_HOME"); }

  static constexpr const char kEarlierReport[] = "the earlier report\n";

  std::string Store() const { return config_.file("profiles.qor"); }
  std::string Report() const { return config_.file("telvane-report.txt"); }

  convert::RunOutcome Run() {
    const convert::SourceSets sets{&database_,  &persons_,     &contacts_,    &conditions_,
                                   &allergies_, &medications_, &vaccinations_};
    convert::TableConversions conversions(sets);
    Unseen unseen;
    convert::ConversionRun run(sets, conversions, unseen);
    return run.Run();
  }

 private:
  OdbcSource source_;
  TempDir config_;
  CDatabase database_;
  CAccPHSet contacts_;
  CAccCHSet conditions_;
  CAccDASet allergies_;
  CAccMHSet medications_;
  CAccVHSet vaccinations_;
  CAccPISet persons_;
};

// The first counted call from `from` on whose description starts with `kind`
// and holds `path`; 0 when there is none.
long FindCall(const FaultFileSystem& faults, long from, const std::string& kind,
              const std::string& path) {
  for (long n = from; n <= faults.Calls(); ++n) {
    const std::string call = faults.Describe(n);
    if (call.rfind(kind + " ", 0) == 0 && call.find(path) != std::string::npos) return n;
  }
  return 0;
}

TEST(ReportFaults, AFaultInTheReportsWritingEndsTheRunAsItSays) {
  // Where each case's fault goes, found in a run without one.
  long reportWrite = 0;
  long reportPlaced = 0;
  long storeAfterReport = 0;
  {
    InProcessRun clean;
    FaultFileSystem faults;
    platform::UseFileSystem use(faults);
    const convert::RunOutcome outcome = clean.Run();
    ASSERT_EQ(outcome.ExitStatus(), 0) << outcome.message;
    reportWrite = FindCall(faults, 1, "write", clean.Report());
    // Renamed over the earlier report, which has a second name by then.
    for (long n = 1; n <= faults.Calls(); ++n) {
      if (faults.Describe(n) == "name " + clean.Report()) reportPlaced = n;
    }
    storeAfterReport = FindCall(faults, reportPlaced + 1, "write", clean.Store());
  }
  ASSERT_GT(reportWrite, 0);
  ASSERT_GT(reportPlaced, reportWrite);
  ASSERT_GT(storeAfterReport, reportPlaced);

  struct Case {
    const char* what;
    long call;
    const char* said;  // the message's own words for it
  } const cases[] = {
      {"the report's write", reportWrite,
       "telvane-report.txt: cannot be written: Input/output error; check the disk and that its folder can be "
       "written, and run again\nThe conversion report could not be written, so nothing was stored in "},
      {"the report put in place", reportPlaced,
       "telvane-report.txt: cannot be put in place: Input/output error; check the disk and that its folder "
       "can be written, and run again\nThe conversion report could not be written, so nothing was stored in "},
      {"the store's write once the report is in place", storeAfterReport,
       "Writing the profile store failed, so none of the conversion was stored. Nothing was converted: the "
       "profile store was left as it was."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InProcessRun faulted;
    FaultFileSystem faults;
    faults.InjectAt(c.call, FaultFileSystem::Fault::kError);
    convert::RunOutcome outcome;
    {
      platform::UseFileSystem use(faults);
      outcome = faulted.Run();
    }
    EXPECT_EQ(outcome.ExitStatus(), 1);
    EXPECT_NE(outcome.message.find(c.said), std::string::npos) << outcome.message;
    EXPECT_EQ(FileBytes(faulted.Report()), InProcessRun::kEarlierReport);
    // Nothing else in the folder: no store, no temporary, no second name.
    const auto files = FolderFiles(faulted.Report().substr(0, faulted.Report().rfind('/')));
    EXPECT_EQ(files.size(), 2u);  // morlex.ini and the earlier report
    EXPECT_EQ(files.count("profiles.qor"), 0u);
  }
}

}  // namespace
}  // namespace telvane::test::faults
