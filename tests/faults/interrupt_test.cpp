// Interrupt requests (SIGTERM, SIGINT, SIGHUP) sent to a converter at a
// chosen moment: the converter stops itself there (the fault shim's stop:N,
// at the Nth call that changes the store), the signal is sent, and it goes
// on. Before the commit the run ends saying so and the store stays as it
// was; during the commit the commit completes and the message says so.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "demo/source_tables.h"
#include "tests/faults/converter_run.h"

namespace telvane::test::faults {
namespace {

namespace fs = std::filesystem;

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Source(const char* first) {
  return std::string(kSourceSchemaSql) +
         "INSERT INTO PPCorePITable (PPNum, PPPIFirstName, PPPILastName) VALUES (1, '" + first +
         "', 'Lee');\nINSERT INTO PPCoreCHTable (PPNum, PPCHCondition) VALUES (1, 'Asthma');\n";
}

// Converts with the converter stopped before the store call `point`, sends
// `signal` while it is stopped and lets it go on.
RunResult ConvertInterrupted(const ConverterSetup& setup, long point, int signal) {
  Child child = Start(setup.Options("stop:" + std::to_string(point)));
  int status = 0;
  EXPECT_EQ(waitpid(child.pid, &status, WUNTRACED), child.pid);
  EXPECT_TRUE(WIFSTOPPED(status)) << "the converter did not reach point " << point;
  kill(child.pid, signal);
  kill(child.pid, SIGCONT);
  return Finish(child);
}

TEST(Interrupts, BeforeTheCommitTheRunEndsAndTheStoreStaysAsItWas) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    // An existing store: opening it for writing is the run's first store
    // call, made before any person is read.
    ConverterSetup setup(Source("Bob"));
    ASSERT_EQ(setup.Convert().exitCode, 0);
    const std::string before = FileBytes(setup.StorePath());
    // Another person now, so that the run would convert something.
    {
      ConverterSetup other(Source("Ann"));
      fs::copy_file(other.DatabasePath(), setup.DatabasePath(),
                    fs::copy_options::overwrite_existing);
    }
    const RunResult run = ConvertInterrupted(setup, 1, signal);
    ASSERT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(run.exitCode, 1);
    const std::string said = run.out + run.err;
    EXPECT_NE(
        said.find(std::string("The conversion was interrupted (SIG") + sigabbrev_np(signal) + ")"),
        std::string::npos)
        << said;
    EXPECT_NE(said.find("was left as it was"), std::string::npos) << said;
    EXPECT_TRUE(FileBytes(setup.StorePath()) == before) << "the store changed";
    for (const char* side : {"-journal", "-wal", "-shm"})
      EXPECT_FALSE(fs::exists(setup.StorePath() + side)) << side;
  }
}

TEST(Interrupts, DuringTheCommitTheCommitCompletesAndTheMessageSaysSo) {
  ConverterSetup setup(Source("Ann"));
  // A new store: every store call of the run belongs to its commit.
  const RunResult run = ConvertInterrupted(setup, 1, SIGTERM);
  ASSERT_TRUE(run.exited) << run.Describe();
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  const std::string said = run.out + run.err;
  EXPECT_NE(
      said.find("interrupted (SIGTERM) while the profile store was being written; the writing "
                "was completed"),
      std::string::npos)
      << said;
  EXPECT_EQ(PersonData(setup.StorePath()).size(), 1u);
}

}  // namespace
}  // namespace telvane::test::faults
