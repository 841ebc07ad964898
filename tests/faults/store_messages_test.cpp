// What the store says when the system refuses its writes: the store writer
// (store_writer.cpp) runs on a real file under the fault shim (a full disk,
// a read-only file system) or a file-size limit, and its message must name
// the file and the cause in words of their own, never one cause for another.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace telvane::test {
namespace {

struct Outcome {
  int exitCode = -1;
  std::string err;
};

// Runs the store writer on `file` with the environment additions and, when
// not 0, a file-size limit; SIGXFSZ is ignored so that the write fails.
Outcome RunWriter(const std::string& file, bool hold, const std::vector<std::string>& env,
                  rlim_t fileSizeLimit, const std::string& errFile) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err, 2);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    if (fileSizeLimit != 0) {
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = fileSizeLimit;
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (hold) {
      execl(FAULT_STORE_WRITER, FAULT_STORE_WRITER, "--hold", file.c_str(), nullptr);
    } else {
      execl(FAULT_STORE_WRITER, FAULT_STORE_WRITER, file.c_str(), nullptr);
    }
    _exit(127);
  }
  Outcome o;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    o.exitCode = WEXITSTATUS(status);
  std::ifstream in(errFile);
  o.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return o;
}

struct MessageCase {
  const char* name;
  bool hold;
  bool existing;              // the writer adds to a store made by a run before
  const char* fault;          // TELVANE_FAULT under the shim; null for none
  rlim_t fileSizeLimit;       // bytes; 0 for none
  const char* says;           // in the message
  const char* never;          // another cause's words, not in it
  const char* alsoSays = "";  // in the message as well
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class StoreMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(StoreMessageTest, EachCauseHasItsOwnSentenceNamingTheFile) {
  const MessageCase& c = GetParam();
  TempDir dir;
  const std::string file = dir.file("profiles.qor");
  if (c.existing) {
    ASSERT_EQ(RunWriter(file, false, {}, 0, dir.file("err")).exitCode, 0);
  }
  std::vector<std::string> env;
  if (c.fault != nullptr) {
    env = {std::string("LD_PRELOAD=") + FAULT_SHIM, std::string("TELVANE_FAULT=") + c.fault};
  }
  const rlim_t limit = c.fileSizeLimit == 0 ? 0
                       : c.existing         ? std::filesystem::file_size(file) + c.fileSizeLimit
                                            : c.fileSizeLimit;
  const Outcome o = RunWriter(file, c.hold, env, limit, dir.file("err"));
  EXPECT_EQ(o.exitCode, 1) << o.err;
  EXPECT_EQ(o.err.rfind(file + ": ", 0), 0u) << o.err;
  EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find(c.never), std::string::npos) << o.err;
  EXPECT_NE(o.err.find(c.alsoSays), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("not a profile store"), std::string::npos) << o.err;
}

INSTANTIATE_TEST_SUITE_P(
    Causes, StoreMessageTest,
    ::testing::Values(
        MessageCase{"full_disk_per_call_new", false, false, "full:1", 0,
                    "there is no room left on the disk: writing needs about", "file-size",
                    "were free in"},
        MessageCase{"full_disk_per_call_existing", false, true, "full:1", 0,
                    "there is no room left on the disk: writing needs about", "file-size",
                    "were free in"},
        MessageCase{"full_disk_held_new", true, false, "full:1", 0,
                    "there is no room left on the disk: writing needs about", "file-size",
                    "were free in"},
        MessageCase{"full_disk_held_existing", true, true, "full:1", 0,
                    "there is no room left on the disk: writing needs about", "file-size",
                    "were free in"},
        MessageCase{"read_only_file_system", false, true, "readonly", 0, "Read-only file system",
                    "make room"},
        MessageCase{"file_size_limit_per_call", false, true, nullptr, 8192,
                    "the file-size limit of this process (ulimit -f) is reached", "no room"},
        MessageCase{"file_size_limit_held_new", true, false, nullptr, 8192,
                    "the file-size limit of this process (ulimit -f) is reached", "no room"},
        MessageCase{"file_size_limit_held_existing", true, true, nullptr, 8192,
                    "the file-size limit of this process (ulimit -f) is reached", "no room"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace telvane::test
