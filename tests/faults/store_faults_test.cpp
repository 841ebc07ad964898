// The store under faults at every point where it changes its file: the store
// writer (plan.h) is killed, or finds the disk full, or gets one I/O error,
// at each of those system calls in turn; the file must then open, hold every
// step the writer reported, and read back in full every person it lists.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "tests/faults/process.h"
#include "tests/faults/store_check.h"
#include "tests/store/store_files.h"
#include "tests/support/temp_dir.h"

namespace telvane::test::faults {
namespace {

// How the store writer runs: per call, or holding every change until one
// commit (optionally on a file system without unnamed files).
struct WriterMode {
  bool hold = false;
  bool noUnnamedFiles = false;
};

RunResult RunWriter(const std::string& file, const std::string& fault, const std::string& countFile = "",
                    WriterMode mode = {}) {
  RunOptions options;
  options.args = {FAULT_STORE_WRITER, file};
  if (mode.hold) options.args.insert(options.args.begin() + 1, "--hold");
  options.env = {{"LD_PRELOAD", FAULT_SHIM}, {"TELVANE_FAULT", fault}};
  if (!countFile.empty()) options.env.emplace_back("TELVANE_FAULT_COUNT", countFile);
  if (mode.noUnnamedFiles) options.env.emplace_back("TELVANE_FAULT_NO_TMPFILE", "1");
  return Run(options);
}

// The number of watched calls of a whole run without faults, on `start` (a
// store file to copy first; none when empty).
long CountPoints(WriterMode mode = {}, const std::string& start = "") {
  TempDir dir;
  if (!start.empty()) std::filesystem::copy_file(start, dir.file("profiles.qor"));
  const RunResult run = RunWriter(dir.file("profiles.qor"), "", dir.file("count"), mode);
  EXPECT_TRUE(run.exited && run.exitCode == 0) << run.Describe();
  std::ifstream in(dir.file("count"));
  long points = 0;
  in >> points;
  return points;
}

// qordump --check finds the store sound, or at most the one step in flight:
// the unlisted blocks of a person being added, or a count one above its list.
// As the run left it the file may also be unreadable for qordump, beside a
// rollback journal holding a change to undo (left while the store was made)
// or a write-ahead log that no program closed (the writer was killed), which
// qordump, changing nothing, will not recover.
void ExpectCheckShowsOnlyTheStepInFlight(const std::string& file, bool asLeft) {
  RunOptions options;
  options.args = {FAULT_QORDUMP, "--check", file};
  const RunResult check = Run(options);
  ASSERT_TRUE(check.exited) << check.Describe();
  if (asLeft && check.exitCode == 2) {
    EXPECT_TRUE(check.err.find("-journal") != std::string::npos ||
                check.err.find("left its log " + file + "-wal") != std::string::npos)
        << check.Describe();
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

// ---------------------------------------------------------------- held

// Every block of the store as "name id hex" lines, after the one opening for
// writing that plays back a journal a killed commit left; "no file" when
// there is none.
std::string StoreBlocks(const std::string& path) {
  if (!std::filesystem::exists(path)) return "no file";
  return BlockLines(path, SQLITE_OPEN_READWRITE);
}

struct HoldCase {
  const char* name;
  const char* fault;    // TELVANE_FAULT before the point number
  bool existing;        // the writer adds to a store made before; otherwise the file is new
  bool noUnnamedFiles;  // the new file is made under a temporary name
};

void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

class HeldStoreFaultTest : public ::testing::TestWithParam<HoldCase> {};

// A held run faulted at any of its calls that change the store leaves the
// store as it was before the run or with the whole run in it, never anything
// between, and nothing else in the folder beyond a journal (of an existing
// file) or the temporary name (without unnamed files) that a kill leaves: a
// Commit() that said True has the whole run, one that said False none of it.
TEST_P(HeldStoreFaultTest, EveryPointLeavesTheStoreAsBeforeOrComplete) {
  const HoldCase& c = GetParam();
  const WriterMode mode{true, c.noUnnamedFiles};
  TempDir base;
  const std::string start = c.existing ? base.file("profiles.qor") : "";
  if (c.existing) {
    const RunResult made = RunWriter(start, "");
    ASSERT_TRUE(made.exited && made.exitCode == 0) << made.Describe();
  }
  const std::string before = c.existing ? StoreBlocks(start) : "no file";
  std::string complete;
  {
    TempDir dir;
    if (c.existing) std::filesystem::copy_file(start, dir.file("profiles.qor"));
    const RunResult run = RunWriter(dir.file("profiles.qor"), "", "", mode);
    ASSERT_TRUE(run.exited && run.exitCode == 0) << run.Describe();
    complete = StoreBlocks(dir.file("profiles.qor"));
    ASSERT_NE(complete, before);
  }
  const long points = CountPoints(mode, start);
  ASSERT_GE(points, 4) << "the shim saw too few calls to the store file";
  const bool kill = std::string(c.fault) == "kill:";
  int failed = 0, completed = 0;
  for (long n = 1; n <= points; ++n) {
    SCOPED_TRACE(std::string(c.fault) + std::to_string(n));
    TempDir dir;
    const std::string file = dir.file("profiles.qor");
    if (c.existing) std::filesystem::copy_file(start, file);
    const RunResult run = RunWriter(file, c.fault + std::to_string(n), "", mode);
    if (kill) {
      ASSERT_EQ(run.signal, SIGKILL) << run.Describe();
    } else {
      ASSERT_TRUE(run.exited && (run.exitCode == 0 || run.exitCode == 1)) << run.Describe();
    }
    // A commit that did not complete may leave its journal (which plays the
    // file back at the next opening); the temporary name stays where a kill,
    // or an error in its removal, stopped that.
    const bool committed = !kill && run.exitCode == 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      const bool allowed = name == "profiles.qor" ||
                           (!committed && c.existing && name == "profiles.qor-journal") ||
                           (c.noUnnamedFiles && name.rfind("profiles.qor.new-", 0) == 0);
      EXPECT_TRUE(allowed) << name << " is left in the folder";
      if (name == "profiles.qor-journal") {
        EXPECT_TRUE(kill || run.err.find("-journal") != std::string::npos) << run.err;
      }
    }
    const std::string after = StoreBlocks(file);
    if (committed) {
      EXPECT_EQ(after, complete) << "Commit() said True";
      ++completed;
    } else if (!kill) {
      EXPECT_EQ(after, before) << "Commit() said False";
      EXPECT_NE(run.err.find(file), std::string::npos) << run.err;
      if (std::string(c.fault) == "full:") {
        EXPECT_NE(run.err.find("make room"), std::string::npos) << run.err;
      }
      ++failed;
    } else {
      EXPECT_TRUE(after == before || after == complete) << after;
      ++(after == complete ? completed : failed);
    }
    if (after != "no file") ExpectCheckShowsOnlyTheStepInFlight(file, false);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(failed, 0) << "no point stopped the commit";
  // A kill before the commit's last step leaves the store as before, one after it the whole run.
  if (kill) {
    EXPECT_GT(completed, 0) << "no kill came after the commit";
  }
  std::printf("%s: %ld points, %d left as before, %d complete\n", c.name, points, failed, completed);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, HeldStoreFaultTest,
    ::testing::Values(HoldCase{"killed_new", "kill:", false, false},
                      HoldCase{"killed_existing", "kill:", true, false},
                      HoldCase{"killed_new_named", "kill:", false, true},
                      HoldCase{"disk_full_new", "full:", false, false},
                      HoldCase{"disk_full_existing", "full:", true, false},
                      HoldCase{"one_io_error_new", "eio:", false, false},
                      HoldCase{"one_io_error_existing", "eio:", true, false},
                      HoldCase{"one_io_error_new_named", "eio:", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace telvane::test::faults
