// The store under faults at every point where it changes its file: the store
// writer (plan_writer.h) is killed, or finds the disk full, or gets one I/O
// error, or is stopped for good, at each of those calls in turn; the file
// must then open, hold every step the writer reported, and read back in full
// every person it lists.
//
// Kills are real: the writer runs as a program of its own under the fault
// library (fault_shim.c), killed at its Nth system call that changes the
// store. Every other fault is injected in this process: the writer runs
// under a FaultFileSystem, which the store's own calls and SQLite's reach in
// one sequence, and a fresh store on the system's file system judges what it
// left. A stop (that call and every later one fails) is the kill's
// in-process likeness, but the writer lives on to see its calls fail.
#include <gtest/gtest.h>
#include <signal.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "platform/posix/posix_file_system.h"
#include "tests/faults/plan_writer.h"
#include "tests/faults/process.h"
#include "tests/faults/store_check.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/temp_dir.h"

namespace telvane::test::faults {
namespace {

using Fault = FaultFileSystem::Fault;

// How the store writer runs: per call, or holding every change until one
// commit (optionally on a file system without unnamed files).
struct WriterMode {
  bool hold = false;
  bool noUnnamedFiles = false;
};

// The fault of a sweep: a real kill (the writer a program of its own), or
// one injected into the writer in this process: at each call that changes
// the store, or for kAnyError at each call of any kind (reads, looks at a
// file, locks and sleeps too).
enum class Kind { kKill, kFull, kError, kStop, kAnyError };

// What a run of the writer came to.
struct Outcome {
  bool killed = false;  // ended by the kill (a program of its own)
  int status = -1;      // WritePlan's result, or the program's exit status
  std::string out, err;
  std::string Describe() const {
    return (killed ? "killed" : "status " + std::to_string(status)) + "\nout:\n" + out + "err:\n" +
           err;
  }
};

RunResult RunWriterProgram(const std::string& file, const std::string& fault,
                           const std::string& countFile, WriterMode mode) {
  RunOptions options;
  options.args = {FAULT_STORE_WRITER, file};
  if (mode.hold) options.args.insert(options.args.begin() + 1, "--hold");
  options.env = {{"LD_PRELOAD", FAULT_SHIM}, {"TELVANE_FAULT", fault}};
  if (!countFile.empty()) options.env.emplace_back("TELVANE_FAULT_COUNT", countFile);
  if (mode.noUnnamedFiles) options.env.emplace_back("TELVANE_FAULT_NO_TMPFILE", "1");
  return Run(options);
}

// The writer in this process on `faults`.
Outcome RunWriterHere(const std::string& file, WriterMode mode, FaultFileSystem& faults) {
  Outcome o;
  const platform::UseFileSystem use(faults);
  o.status = WritePlan(
      file, mode.hold, [&](const std::string& line) { o.out += line + "\n"; },
      [&](const std::string& line) { o.err += line + "\n"; });
  return o;
}

// The file system a writer of `mode` runs on beneath the double.
platform::FileSystem& Beneath(WriterMode mode) {
  static platform::PosixFileSystem withoutUnnamedFiles(false);
  return mode.noUnnamedFiles ? withoutUnnamedFiles : platform::SystemFileSystem();
}

Fault FaultOf(Kind kind) {
  return kind == Kind::kFull ? Fault::kFull : kind == Kind::kStop ? Fault::kStop : Fault::kError;
}

FaultFileSystem::Counted CountedOf(Kind kind) {
  return kind == Kind::kAnyError ? FaultFileSystem::Counted::kEvery
                                 : FaultFileSystem::Counted::kChanges;
}

// Runs the writer on `file` with the sweep's fault at point `n` (none for 0).
// `where` is set to what the point is, for the trace.
Outcome RunWriter(Kind kind, const std::string& file, long n, WriterMode mode,
                  std::string* where = nullptr) {
  if (kind == Kind::kKill) {
    const RunResult run =
        RunWriterProgram(file, n == 0 ? "" : "kill:" + std::to_string(n), "", mode);
    Outcome o;
    o.killed = run.signal == SIGKILL;
    o.status = run.exited ? run.exitCode : -1;
    o.out = run.out;
    o.err = run.err + (run.exited || o.killed ? "" : "\n" + run.Describe());
    return o;
  }
  FaultFileSystem faults(Beneath(mode), CountedOf(kind));
  if (n > 0) faults.InjectAt(n, FaultOf(kind));
  Outcome o = RunWriterHere(file, mode, faults);
  if (where != nullptr) *where = faults.Describe(n);
  // Whatever failed, the store gave back every file it opened.
  EXPECT_EQ(faults.OpenHandles(), 0u) << "files left open";
  return o;
}

// The number of points of a whole run without faults, on `start` (a store
// file to copy first; none when empty): the calls that change the store that
// the fault library sees (kills), or those the double counts.
long CountPoints(Kind kind, WriterMode mode = {}, const std::string& start = "") {
  TempDir dir;
  const std::string file = dir.file("profiles.qor");
  if (!start.empty()) std::filesystem::copy_file(start, file);
  long points = 0;
  if (kind == Kind::kKill) {
    const RunResult run = RunWriterProgram(file, "", dir.file("count"), mode);
    EXPECT_TRUE(run.exited && run.exitCode == 0) << run.Describe();
    std::ifstream(dir.file("count")) >> points;
    return points;
  }
  FaultFileSystem counter(Beneath(mode), CountedOf(kind));
  const Outcome run = RunWriterHere(file, mode, counter);
  EXPECT_EQ(run.status, 0) << run.Describe();
  return counter.Calls();
}

std::string Trace(const char* name, long n, const std::string& where) {
  return std::string(name) + ":" + std::to_string(n) + (where.empty() ? "" : " (" + where + ")");
}

struct FaultCase {
  const char* name;
  Kind kind;
  bool mayComplete;  // the run may still end with status 0
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class StoreFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(StoreFaultTest, EveryPointLeavesASoundStoreWithEveryReportedStep) {
  const FaultCase& c = GetParam();
  const long points = CountPoints(c.kind);
  ASSERT_GT(points, 50) << "too few calls to the store file were seen";
  int stopped = 0;
  // Kills under the sanitizers: every fourth point (the normal build, and
  // every fault in this process, tries them all).
  const long stride = kSanitized && c.kind == Kind::kKill ? 4 : 1;
  long tried = 0;
  for (long n = 1; n <= points; n += stride, ++tried) {
    TempDir dir;
    const std::string file = dir.file("profiles.qor");
    std::string where;
    const Outcome run = RunWriter(c.kind, file, n, {}, &where);
    SCOPED_TRACE(Trace(c.name, n, where));
    if (c.kind == Kind::kKill) {
      ASSERT_TRUE(run.killed) << run.Describe();
    } else if (!(c.mayComplete && run.status == 0)) {
      // A failure stops the run with status 1 and the store's reason.
      ASSERT_EQ(run.status, 1) << run.Describe();
      EXPECT_NE(run.err.find(file), std::string::npos) << run.err;
      ++stopped;
    }
    // (An empty file is a store cut short before it had its tables.)
    std::error_code ec;
    if (std::filesystem::file_size(file, ec) > 0 && !ec)
      ExpectCheckShowsOnlyTheStepInFlight(file, true);
    ExpectStoreMatches(file, ParseReport(run.out));
    if (HasFatalFailure()) return;
    ExpectCheckShowsOnlyTheStepInFlight(file, false);
    // The file goes on working: a run without faults completes on it.
    if (tried % 16 == 0) {
      const Outcome again = RunWriter(c.kind, file, 0, {});
      EXPECT_EQ(again.status, 0) << again.Describe();
    }
  }
  // Most points are writes: there the fault must have stopped the run.
  if (c.kind != Kind::kKill) {
    EXPECT_GT(stopped, tried / 2);
  }
  RecordProperty("points", static_cast<int>(points));
  std::printf("%s: %ld of %ld points, %d runs stopped by the fault\n", c.name, tried, points,
              stopped);
}

INSTANTIATE_TEST_SUITE_P(Faults, StoreFaultTest,
                         ::testing::Values(FaultCase{"killed", Kind::kKill, false},
                                           FaultCase{"disk_full", Kind::kFull, true},
                                           FaultCase{"one_io_error", Kind::kError, true},
                                           FaultCase{"stopped", Kind::kStop, true},
                                           FaultCase{"one_io_error_any_call", Kind::kAnyError,
                                                     true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- held

struct HoldCase {
  const char* name;
  Kind kind;
  bool existing;        // the writer adds to a store made before; otherwise the file is new
  bool noUnnamedFiles;  // the new file is made under a temporary name
};

void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

class HeldStoreFaultTest : public ::testing::TestWithParam<HoldCase> {};

// A held run faulted at any of its calls that change the store leaves the
// store as it was before the run or with the whole run in it, never anything
// between, and nothing else in the folder beyond a journal (of an existing
// file) or the temporary name (without unnamed files) that a kill leaves: a
// Commit() that said True has the whole run, one that said False none of it
// (after a stop, which no program survives, either of the two).
TEST_P(HeldStoreFaultTest, EveryPointLeavesTheStoreAsBeforeOrComplete) {
  const HoldCase& c = GetParam();
  const WriterMode mode{true, c.noUnnamedFiles};
  TempDir base;
  const std::string start = c.existing ? base.file("profiles.qor") : "";
  if (c.existing) {
    const Outcome made = RunWriter(c.kind, start, 0, {});
    ASSERT_EQ(made.status, 0) << made.Describe();
  }
  const std::string before = c.existing ? StoreBlocks(start) : "no file";
  std::string complete;
  {
    TempDir dir;
    if (c.existing) std::filesystem::copy_file(start, dir.file("profiles.qor"));
    const Outcome run = RunWriter(c.kind, dir.file("profiles.qor"), 0, mode);
    ASSERT_EQ(run.status, 0) << run.Describe();
    complete = StoreBlocks(dir.file("profiles.qor"));
    ASSERT_NE(complete, before);
  }
  const long points = CountPoints(c.kind, mode, start);
  ASSERT_GE(points, 4) << "too few calls to the store file were seen";
  const bool kill = c.kind == Kind::kKill;
  const bool ends = kill || c.kind == Kind::kStop;  // the program is gone from the point on
  int failed = 0, completed = 0;
  for (long n = 1; n <= points; ++n) {
    TempDir dir;
    const std::string file = dir.file("profiles.qor");
    if (c.existing) std::filesystem::copy_file(start, file);
    std::string where;
    const Outcome run = RunWriter(c.kind, file, n, mode, &where);
    SCOPED_TRACE(Trace(c.name, n, where));
    if (kill) {
      ASSERT_TRUE(run.killed) << run.Describe();
    } else {
      ASSERT_TRUE(run.status == 0 || run.status == 1) << run.Describe();
    }
    // A commit that did not complete may leave its journal (which plays the
    // file back at the next opening); the temporary name stays where a kill,
    // or an error in its removal, stopped that.
    const bool committed = !kill && run.status == 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      const bool allowed = name == "profiles.qor" ||
                           (!committed && c.existing && name == "profiles.qor-journal") ||
                           (c.noUnnamedFiles && name.rfind("profiles.qor.new-", 0) == 0);
      EXPECT_TRUE(allowed) << name << " is left in the folder";
      if (name == "profiles.qor-journal") {
        EXPECT_TRUE(ends || run.err.find("-journal") != std::string::npos) << run.err;
      }
    }
    const std::string after = StoreBlocks(file);
    if (committed) {
      EXPECT_EQ(after, complete) << "Commit() said True";
      ++completed;
    } else if (!ends) {
      EXPECT_EQ(after, before) << "Commit() said False";
      EXPECT_NE(run.err.find(file), std::string::npos) << run.err;
      if (c.kind == Kind::kFull) {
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
  if (ends) {
    EXPECT_GT(completed, 0) << "no kill came after the commit";
  }
  std::printf("%s: %ld points, %d left as before, %d complete\n", c.name, points, failed,
              completed);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, HeldStoreFaultTest,
    ::testing::Values(HoldCase{"killed_new", Kind::kKill, false, false},
                      HoldCase{"killed_existing", Kind::kKill, true, false},
                      HoldCase{"killed_new_named", Kind::kKill, false, true},
                      HoldCase{"disk_full_new", Kind::kFull, false, false},
                      HoldCase{"disk_full_existing", Kind::kFull, true, false},
                      HoldCase{"disk_full_new_named", Kind::kFull, false, true},
                      HoldCase{"one_io_error_new", Kind::kError, false, false},
                      HoldCase{"one_io_error_existing", Kind::kError, true, false},
                      HoldCase{"one_io_error_new_named", Kind::kError, false, true},
                      HoldCase{"stopped_new", Kind::kStop, false, false},
                      HoldCase{"stopped_existing", Kind::kStop, true, false},
                      HoldCase{"stopped_new_named", Kind::kStop, false, true},
                      HoldCase{"one_io_error_any_call_new", Kind::kAnyError, false, false},
                      HoldCase{"one_io_error_any_call_existing", Kind::kAnyError, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace telvane::test::faults
