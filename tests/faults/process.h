// Running a program of the build as a child process for a fault test: its own
// environment additions, an optional file-size limit, its output collected,
// and a time limit after which it is killed (a hang is a failure, not a wait).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace telvane::test {

// True in a build with AddressSanitizer, whose programs run several times
// slower: the fault sweeps try fewer points there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

struct RunOptions {
  std::vector<std::string> args;                         // args[0] is the program's path
  std::vector<std::pair<std::string, std::string>> env;  // set on top of ours
  std::vector<std::string> unset;                        // removed from ours
  std::optional<unsigned long long> fileSizeLimit;       // RLIMIT_FSIZE, bytes; SIGXFSZ ignored
  int timeoutSeconds = 120;
};

struct RunResult {
  bool exited = false;  // ended through exit; exitCode is valid
  int exitCode = -1;
  int signal = 0;         // the signal that ended it, otherwise 0
  bool timedOut = false;  // killed by Run after the time limit
  std::string out, err;

  std::string Describe() const;  // "exit 1", "signal 9", "timed out", with the output
};

RunResult Run(const RunOptions& options);

// Starts the program and returns at once; Finish collects it. Between the two
// the caller may signal the child (its pid).
struct Child {
  int pid = -1;
  int outFd = -1, errFd = -1;
};
Child Start(const RunOptions& options);
RunResult Finish(Child child, int timeoutSeconds = 120);

}  // namespace telvane::test
