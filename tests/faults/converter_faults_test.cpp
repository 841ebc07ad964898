// The converter under faults of its store: killed, the disk full or one I/O
// error at every system call that changes the store file, a file-size limit,
// a read-only file system, a missing folder, a folder in the file's place and
// a second converter at work on the same store. Every run ends with the store
// checked by qordump --check and its persons compared with a run without
// faults and with what the run said.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "store/ppstore.h"
#include "tests/faults/converter_run.h"

namespace telvane::test::faults {
namespace {

namespace fs = std::filesystem;

// A sanitized converter with full leak stacks takes about a second a run:
// there every 32nd point of the sweeps is tried, spread over the whole run
// (the normal build tries them all).
constexpr long kStride = kSanitized ? 32 : 1;

std::string DemoSql() {
  std::ifstream in(FAULT_DEMO_SQL);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The demo source converted once without faults: what every person must read
// back as, how many store calls a run makes, the keys in their order.
struct Reference {
  std::map<std::uint32_t, std::string> persons;
  long points = 0;
  std::vector<int> keys;
  unsigned long long storeSize = 0;
};

const Reference& GetReference() {
  static const Reference reference = [] {
    Reference r;
    ConverterSetup setup(DemoSql());
    const RunResult run = setup.Convert("", {}, setup.dir().file("count"));
    EXPECT_TRUE(run.exited && run.exitCode == 0) << run.Describe();
    std::ifstream(setup.dir().file("count")) >> r.points;
    r.persons = PersonData(setup.StorePath());
    r.keys = SourceKeys(setup.DatabasePath());
    r.storeSize = fs::file_size(setup.StorePath());
    return r;
  }();
  return reference;
}

TEST(ConverterFaults, KilledAtEveryPointKeepsEveryCompletedPerson) {
  const Reference& ref = GetReference();
  ASSERT_EQ(ref.persons.size(), ref.keys.size());
  ASSERT_GT(ref.points, 100);
  int previous = 0;
  long tried = 0;
  for (long n = 1; n <= ref.points; n += kStride) {
    SCOPED_TRACE("kill:" + std::to_string(n));
    ConverterSetup setup(DemoSql());
    const RunResult run = setup.Convert("kill:" + std::to_string(n));
    ASSERT_EQ(run.signal, SIGKILL) << run.Describe();
    const int k = ExpectConsistent(setup.StorePath(), ref.persons);
    // A later kill never keeps fewer persons.
    EXPECT_GE(k, previous);
    previous = k;
    ++tried;
    if (HasFailure()) return;
  }
  EXPECT_GE(previous, static_cast<int>(ref.keys.size()) - 1)
      << "the last points are after the last person but one";
  std::printf("killed: %ld of %ld points, %d left a journal to undo\n", tried, ref.points, hotJournals);
}

struct FailCase {
  const char* name;
  const char* fault;
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class ConverterFailureTest : public ::testing::TestWithParam<FailCase> {};

// A failed write stops the run with status 1 and the store's reason; the
// store then holds exactly the persons the message says were converted.
void ExpectStoppedAsReported(const ConverterSetup& setup, const RunResult& run, const Reference& ref) {
  const std::string said = run.out + run.err;
  if (run.exited && run.exitCode == 0) {
    EXPECT_EQ(ExpectConsistent(setup.StorePath(), ref.persons), static_cast<int>(ref.keys.size()));
    return;
  }
  ASSERT_TRUE(run.exited && run.exitCode == 1) << run.Describe();
  EXPECT_NE(said.find(setup.StorePath()), std::string::npos) << said;
  const std::optional<int> reported = ReportedPersons(said, ref.keys);
  ASSERT_TRUE(reported.has_value()) << "the message does not say where the run stopped:\n" << said;
  // The person in flight may be in the store too, complete: a directory write
  // whose sync failed can still have reached the log, where the next opener
  // finds it.
  const int k = ExpectConsistent(setup.StorePath(), ref.persons);
  EXPECT_TRUE(k == *reported || k == *reported + 1) << k << " listed\n" << said;
}

TEST_P(ConverterFailureTest, AtEveryPointTheRunStopsWithTheStoresReasonAndKeepsWhatItSaid) {
  const Reference& ref = GetReference();
  long stopped = 0, tried = 0;
  for (long n = 1; n <= ref.points; n += kStride) {
    SCOPED_TRACE(GetParam().fault + std::to_string(n));
    ConverterSetup setup(DemoSql());
    const RunResult run = setup.Convert(GetParam().fault + std::to_string(n));
    if (!(run.exited && run.exitCode == 0)) ++stopped;
    ExpectStoppedAsReported(setup, run, ref);
    ++tried;
    if (HasFailure()) return;
  }
  EXPECT_GT(stopped, tried / 2);
  std::printf("%s: %ld of %ld points, %ld runs stopped\n", GetParam().name, tried, ref.points, stopped);
}

INSTANTIATE_TEST_SUITE_P(Faults, ConverterFailureTest,
                         ::testing::Values(FailCase{"disk_full", "full:"},
                                           FailCase{"one_io_error", "eio:"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConverterFaults, AFileSizeLimitStopsTheRunWhereTheFileCannotGrow) {
  const Reference& ref = GetReference();
  int tried = 0;
  for (unsigned long long limit = 0; limit < ref.storeSize; limit += 2048) {
    SCOPED_TRACE("RLIMIT_FSIZE " + std::to_string(limit));
    ConverterSetup setup(DemoSql());
    const RunResult run = setup.Convert("", limit);
    ASSERT_FALSE(run.exited && run.exitCode == 0) << run.Describe();
    ExpectStoppedAsReported(setup, run, ref);
    ++tried;
    if (HasFailure()) return;
  }
  std::printf("file-size limits: %d\n", tried);
}

TEST(ConverterFaults, AReadOnlyFileSystemStopsTheRunAndChangesNothing) {
  const Reference& ref = GetReference();
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing store" : "no store yet");
    ConverterSetup setup(DemoSql());
    if (existing) {
      ASSERT_EQ(setup.Convert().exitCode, 0);
    }
    const std::string before = existing ? FileBytes(setup.StorePath()) : "";
    const RunResult run = setup.Convert("readonly");
    ASSERT_TRUE(run.exited && run.exitCode == 1) << run.Describe();
    const std::string said = run.out + run.err;
    EXPECT_NE(said.find("Read-only file system"), std::string::npos) << said;
    EXPECT_NE(said.find("No person was converted"), std::string::npos) << said;
    if (existing) {
      EXPECT_TRUE(FileBytes(setup.StorePath()) == before) << "the store changed";
      EXPECT_EQ(ExpectConsistent(setup.StorePath(), ref.persons), static_cast<int>(ref.keys.size()));
    } else {
      EXPECT_FALSE(fs::exists(setup.StorePath()));
    }
  }
}

TEST(ConverterFaults, AMissingFolderOrAFolderInTheFilesPlaceStopsTheRun) {
  {
    SCOPED_TRACE("missing folder");
    ConverterSetup setup(DemoSql(), "{data}/not-there");
    const RunResult run = setup.Convert();
    ASSERT_TRUE(run.exited && run.exitCode == 1) << run.Describe();
    const std::string said = run.out + run.err;
    EXPECT_NE(said.find("not-there/profiles.qor"), std::string::npos) << said;
    EXPECT_NE(said.find("No person was converted"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(setup.DataFolder() + "/not-there"));
  }
  {
    SCOPED_TRACE("a folder named profiles.qor");
    ConverterSetup setup(DemoSql());
    fs::create_directories(setup.StorePath());
    const RunResult run = setup.Convert();
    ASSERT_TRUE(run.exited && run.exitCode == 1) << run.Describe();
    const std::string said = run.out + run.err;
    EXPECT_NE(said.find("is not a file"), std::string::npos) << said;
    EXPECT_TRUE(fs::is_directory(setup.StorePath()));
    EXPECT_TRUE(fs::is_empty(setup.StorePath()));
  }
}

TEST(ConverterFaults, ASecondConverterIsRefusedWhileTheFirstGoesOn) {
  const Reference& ref = GetReference();
  ConverterSetup setup(DemoSql());
  // The first converter stops itself halfway, holding the store.
  Child first = Start(setup.Options("stop:" + std::to_string(ref.points / 2)));
  int status = 0;
  ASSERT_EQ(waitpid(first.pid, &status, WUNTRACED), first.pid);
  ASSERT_TRUE(WIFSTOPPED(status));

  const RunResult second = setup.Convert();
  kill(first.pid, SIGCONT);
  const RunResult firstRun = Finish(first);

  ASSERT_TRUE(second.exited && second.exitCode == 1) << second.Describe();
  const std::string said = second.out + second.err;
  EXPECT_NE(said.find("in use"), std::string::npos) << said;
  EXPECT_NE(said.find("No person was converted"), std::string::npos) << said;
  ASSERT_TRUE(firstRun.exited && firstRun.exitCode == 0) << firstRun.Describe();
  EXPECT_EQ(ExpectConsistent(setup.StorePath(), ref.persons), static_cast<int>(ref.keys.size()));
}

}  // namespace
}  // namespace telvane::test::faults
