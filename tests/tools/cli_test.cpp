// The command line: options, usage errors and exit statuses, in-process and
// through the built program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/tools/sample_store.h"
#include "tools/qordump.h"

namespace telvane::test {
namespace {

// What one run leaves behind, in the same shape for an in-process call and for the built program,
// so both kinds of test read it alike. The status is -1 when the program did not exit normally.
struct RunResult {
  int status;
  std::string out, err;
};

RunResult Main(std::vector<std::string> args) {
  // Main expects the program name as the first argument, like argv, so the cases list only what
  // follows it.
  args.insert(args.begin(), "qordump");
  std::ostringstream out, err;
  const int status = qordump::Main(args, out, err);
  return {status, out.str(), err.str()};
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeSampleStore(path_); }
  // Declared before path_, because members are initialised in this order and path_ is built from
  // the folder.
  TempDir dir_;
  std::string path_ = dir_.file("profiles.qor");
};

// The operand "a" names no file made here, so each message has to come from the arguments alone.
// The person cases sit on both edges of the range: 0 is one below it, and 4294967296 is one above
// the largest 32-bit value.
TEST_F(CliTest, UsageErrors) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "no FILE given"},
      {{"a", "b"}, "more than one FILE given"},
      {{"--frobnicate", "a"}, "unknown option '--frobnicate'"},
      {{"--person"}, "--person needs a person identifier"},
      {{"--person", "0", "a"}, "--person needs a person identifier from 1 to 4294967295, not '0'"},
      {{"--person=x1", "a"}, "--person needs a person identifier from 1 to 4294967295, not 'x1'"},
      {{"--person", "4294967296", "a"},
       "--person needs a person identifier from 1 to 4294967295, not '4294967296'"},
      {{"--person", "-1", "a"},
       "--person needs a person identifier from 1 to 4294967295, not '-1'"},
      {{"--check", "--json", "a"}, "--check takes no other option"},
      {{"--check", "--person", "1", "a"}, "--check takes no other option"},
  };
  for (const auto& c : cases) {
    const RunResult r = Main(c.args);
    EXPECT_EQ(r.status, qordump::kUsage) << c.message;
    EXPECT_EQ(r.out, "");
    // The whole error output is compared, so a second message or a missing hint fails as well.
    EXPECT_EQ(r.err, std::string("qordump: ") + c.message +
                         "\nTry 'qordump --help' for more information.\n");
  }
}

TEST_F(CliTest, ModesAndStatuses) {
  const RunResult help = Main({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: qordump [--json] [--person ID] FILE"), std::string::npos);
  EXPECT_NE(help.out.find("  64  bad command line"), std::string::npos);
  EXPECT_EQ(Main({"--version"}).out, "qordump 1.0.0.1\n");

  EXPECT_EQ(Main({path_}).status, 0);
  EXPECT_EQ(Main({"--check", path_}).out, "sound\n");
  EXPECT_EQ(Main({"--person=2", "--json", path_}).status, 0);
  EXPECT_EQ(
      nlohmann::json::parse(Main({"--json", "--person", "2", path_}).out)["persons"][0]["PersonID"],
      2);
  // The "--" ends the options, and what follows is taken as FILE.
  EXPECT_EQ(Main({"--blocks", "--", path_}).status, 0);
  EXPECT_EQ(Main({"--person", "99", path_}).status, qordump::kProblems);

  const std::string missing = dir_.file("none.qor");
  for (const auto& mode : {"--check", "--blocks", "--json"}) {
    const RunResult r = Main({mode, missing});
    EXPECT_EQ(r.status, qordump::kUnreadable) << mode;
    EXPECT_EQ(r.err, "qordump: " + missing + ": cannot be read: No such file or directory\n");
  }
  const std::string text = dir_.file("notes.txt");
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before Main opens it.
  std::ofstream(text) << "not a store\n";
  // The same file gives two statuses: for --check a file that is no store is a finding, for the
  // dump it is something that cannot be read.
  EXPECT_EQ(Main({"--check", text}).status, qordump::kProblems);
  EXPECT_EQ(Main({text}).status, qordump::kUnreadable);

  // Last, because it damages the store the lines above need whole: the directory still lists both
  // persons, but their personal records are gone.
  Sql(path_, "DELETE FROM block WHERE name = 'Personal'");
  EXPECT_EQ(Main({"--check", path_}).status, qordump::kProblems);
}

// The built program: exit statuses, and where output and errors go.
RunResult Program(const std::string& arguments, const TempDir& dir) {
  const std::string out = dir.file("stdout"), err = dir.file("stderr");
  // The shell splits and expands the arguments, so callers put quotes around paths.
  const std::string command =
      std::string(QORDUMP_PATH) + " " + arguments + " >" + out + " 2>" + err;
  const int raw = std::system(command.c_str());
  // The raw value is a wait status, and WEXITSTATUS has a meaning only after a normal exit. No
  // exit status can equal -1, so a crash fails every comparison.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, FileBytes(out), FileBytes(err)};
}

TEST_F(CliTest, TheProgram) {
  // A folder of its own keeps the captured output away from the store.
  TempDir scratch;
  RunResult r = Program("--check '" + path_ + "'", scratch);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "sound\n");
  r = Program("--json '" + path_ + "'", scratch);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(nlohmann::json::parse(r.out)["persons"].size(), 2u);
  r = Program("--check '" + dir_.file("none.qor") + "'", scratch);
  // The bare numbers 2 here and 64 below pin what a calling script sees: renumbering the named
  // constants would fail here.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("cannot be read"), std::string::npos);
  r = Program("--bogus", scratch);
  EXPECT_EQ(r.status, 64);
  EXPECT_EQ(Program("--help", scratch).status, 0);
  // Output that cannot be written is a failure, not a silent success.
  if (std::ifstream("/dev/full").good()) {
    // The exit status sits in the second byte of the wait status: 2 arrives as 512, and 512 >> 8
    // is 2.
    EXPECT_EQ(
        std::system(
            (std::string(QORDUMP_PATH) + " '" + path_ + "' >/dev/full 2>/dev/null").c_str()) >>
            8,
        2);
  }
}

}  // namespace
}  // namespace telvane::test
