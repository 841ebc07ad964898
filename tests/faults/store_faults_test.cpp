// The store under faults at every point where it changes its file: the store
// writer (plan.h) is killed, or finds the disk full, or gets one I/O error,
// at each of those system calls in turn; the file must then open, hold every
// step the writer reported, and read back in full every person it lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "tests/faults/process.h"
#include "tests/faults/store_check.h"
#include "tests/support/temp_dir.h"

namespace telvane::test::faults {
namespace {

RunResult RunWriter(const std::string& file, const std::string& fault, const std::string& countFile = "") {
  RunOptions options;
  options.args = {FAULT_STORE_WRITER, file};
  options.env = {{"LD_PRELOAD", FAULT_SHIM}, {"TELVANE_FAULT", fault}};
  if (!countFile.empty()) options.env.emplace_back("TELVANE_FAULT_COUNT", countFile);
  return Run(options);
}

// The number of watched calls of a whole run without faults.
long CountPoints() {
  TempDir dir;
  const RunResult run = RunWriter(dir.file("profiles.qor"), "", dir.file("count"));
  EXPECT_TRUE(run.exited && run.exitCode == 0) << run.Describe();
  std::ifstream in(dir.file("count"));
  long points = 0;
  in >> points;
  return points;
}

// qordump --check finds the store sound, or at most the one step in flight:
// the unlisted blocks of a person being added, or a count one above its list.
// As the run left it the file may also be unreadable for qordump, beside a
// rollback journal holding a change to undo (left while the store was made).
void ExpectCheckShowsOnlyTheStepInFlight(const std::string& file, bool asLeft) {
  RunOptions options;
  options.args = {FAULT_QORDUMP, "--check", file};
  const RunResult check = Run(options);
  ASSERT_TRUE(check.exited) << check.Describe();
  if (asLeft && check.exitCode == 2) {
    EXPECT_NE(check.err.find("-journal"), std::string::npos) << check.Describe();
    return;
  }
  if (check.exitCode == 0) {
    EXPECT_EQ(check.out, "sound\n");
    return;
  }
  ASSERT_EQ(check.exitCode, 1) << check.Describe();
  int problems = 0;
  std::istringstream lines(check.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("no directory: ", 0) == 0) continue;  // nothing written yet
    ++problems;
    EXPECT_TRUE(line.rfind("blocks under identifier ", 0) == 0 ||
                line.find(", but \"") != std::string::npos)
        << line;
  }
  EXPECT_LE(problems, 1) << check.out;
}

struct FaultCase {
  const char* name;
  const char* fault;       // TELVANE_FAULT before the point number
  bool mayComplete;        // the run may still end with status 0
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class StoreFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(StoreFaultTest, EveryPointLeavesASoundStoreWithEveryReportedStep) {
  const long points = CountPoints();
  ASSERT_GT(points, 50) << "the shim saw too few calls to the store file";
  int stopped = 0;
  // Under the sanitizers every fourth point (the normal build tries them all).
  const long stride = kSanitized ? 4 : 1;
  long tried = 0;
  for (long n = 1; n <= points; n += stride, ++tried) {
    SCOPED_TRACE(std::string(GetParam().fault) + std::to_string(n));
    TempDir dir;
    const std::string file = dir.file("profiles.qor");
    const RunResult run = RunWriter(file, GetParam().fault + std::to_string(n));
    if (std::string(GetParam().fault) == "kill:") {
      ASSERT_EQ(run.signal, SIGKILL) << run.Describe();
    } else if (!(GetParam().mayComplete && run.exited && run.exitCode == 0)) {
      // A failure stops the run with status 1 and the store's reason.
      ASSERT_TRUE(run.exited && run.exitCode == 1) << run.Describe();
      EXPECT_NE(run.err.find(file), std::string::npos) << run.err;
      ++stopped;
    }
    // (An empty file is a store cut short before it had its tables.)
    std::error_code ec;
    if (std::filesystem::file_size(file, ec) > 0 && !ec) ExpectCheckShowsOnlyTheStepInFlight(file, true);
    ExpectStoreMatches(file, ParseReport(run.out));
    if (HasFatalFailure()) return;
    ExpectCheckShowsOnlyTheStepInFlight(file, false);
    // The file goes on working: a run without faults completes on it.
    if (tried % 16 == 0) {
      const RunResult again = RunWriter(file, "");
      EXPECT_TRUE(again.exited && again.exitCode == 0) << again.Describe();
    }
  }
  // Most points are writes: there the fault must have stopped the run.
  if (std::string(GetParam().fault) != "kill:") {
    EXPECT_GT(stopped, tried / 2);
  }
  RecordProperty("points", static_cast<int>(points));
  std::printf("%s: %ld of %ld points, %d runs stopped by the fault\n", GetParam().name, tried, points,
              stopped);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, StoreFaultTest,
    ::testing::Values(FaultCase{"killed", "kill:", false}, FaultCase{"disk_full", "full:", true},
                      FaultCase{"one_io_error", "eio:", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace telvane::test::faults
