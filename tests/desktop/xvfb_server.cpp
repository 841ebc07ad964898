// Starting and stopping Xvfb; it reports the display it chose on a pipe.
#include "tests/desktop/xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

// Runs Xvfb as a child process and learns its display number through a pipe. Start passes the
// pipe's write end to the child and blocks until a full line arrives, the wait fails or the pipe
// ends. A positive pid_ marks a child still to be ended, so Stop can be called repeatedly.
extern char** environ;

namespace telvane::test {

XvfbServer::~XvfbServer() { Stop(); }

bool XvfbServer::Start(std::string* error) {
  int fds[2];
  if (pipe(fds) != 0) {
    *error = std::string("cannot make a pipe for Xvfb: ") + std::strerror(errno);
    return false;
  }
  // Only the read end is closed on exec; Xvfb must inherit the write end named in its arguments.
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  const std::string fd_text = std::to_string(fds[1]);
  std::vector<std::string> args = {"Xvfb",        "-displayfd", fd_text, "-screen", "0",
                                   "1024x768x24", "-nolisten",  "tcp",   "-noreset"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With this copy closed, read() reports the end of the pipe if Xvfb exits early.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    pid_ = -1;
    *error = std::string("cannot start Xvfb (Debian package xvfb): ") + std::strerror(rc);
    return false;
  }
  // Xvfb writes the display number and a line feed once it takes connections.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  while (number.empty() || number.back() != '\n') {
    // The 10 seconds apply to each byte awaited.
    if (poll(&p, 1, 10000) <= 0) break;
    char c;
    if (read(fds[0], &c, 1) != 1) break;
    number += c;
  }
  close(fds[0]);
  // Needs a digit and the line feed: "7\n" passes, "\n" does not.
  if (number.size() < 2 || number.back() != '\n') {
    Stop();
    *error = "Xvfb started but reported no display within 10 seconds";
    return false;
  }
  number.pop_back();
  display_ = ":" + number;
  return true;
}

void XvfbServer::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status;
  // Retried when a signal interrupts it, so that the child is reaped.
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

}  // namespace telvane::test
