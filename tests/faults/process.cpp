/*
 * Runs a program as a child process and gathers its output and the way it ended into one result.
 * Start forks with a pipe each for stdout and stderr and hands back the pid and the read ends.
 * Finish drains both pipes until they end or the time is up, then reaps the child. It closes the
 * descriptors too, so a Child can be finished only once.
 */
#include "tests/faults/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace telvane::test {

std::string RunResult::Describe() const {
  // The time-out is tested first because a child killed for it also carries signal 9.
  std::string what = timedOut ? "timed out"
                     : exited ? "exit " + std::to_string(exitCode)
                              : "signal " + std::to_string(signal);
  return what + "\n--- stdout:\n" + out + "--- stderr:\n" + err;
}

Child Start(const RunOptions& options) {
  int outPipe[2], errPipe[2];
  // O_CLOEXEC closes the original pipe ends at exec; the dup2 copies on stdout and stderr lack the
  // flag and stay open.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  std::vector<char*> argv;
  for (const std::string& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, STDIN_FILENO);
    dup2(outPipe[1], STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    for (const std::string& name : options.unset) unsetenv(name.c_str());
    for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
    if (options.fileSizeLimit) {
      // The limit's signal would end the program; ignored, the write fails
      // with EFBIG as on a full disk. An ignored signal stays ignored in exec.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execv(argv[0], argv.data());
    std::fprintf(stderr, "cannot run %s: %s\n", argv[0], std::strerror(errno));
    // _exit skips the exit handlers and stdio buffers copied from the parent.
    _exit(127);
  }
  // While the parent held a write end, read would never see end of file and Finish would wait
  // until its deadline.
  close(outPipe[1]);
  close(errPipe[1]);
  return Child{pid, outPipe[0], errPipe[0]};
}

RunResult Run(const RunOptions& options) { return Finish(Start(options), options.timeoutSeconds); }

RunResult Finish(Child child, int timeoutSeconds) {
  const pid_t pid = child.pid;
  RunResult result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  pollfd fds[2] = {{child.outFd, POLLIN, 0}, {child.errFd, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    // Recomputed each round against one fixed deadline, so a child that keeps printing gains no
    // extra time.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    // Both pipes are watched together, since a child blocked on a full stderr pipe would never end
    // its stdout.
    if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        // poll ignores a negative descriptor, and the closing loop below skips it.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

}  // namespace telvane::test
