#include "platform/interrupt.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include <atomic>

namespace telvane::platform {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> g_pending{0};
std::atomic<bool> g_armed{false};
// The outcome's words and status (FixOutcome); read by the handler only
// while g_fixed is set, and changed only while it is not.
std::string g_words;
int g_status = 0;
std::atomic<bool> g_fixed{false};

// Writes the fixed outcome's words and ends with its status. Async-signal-safe.
[[noreturn]] void EndWithOutcome() {
  const char* data = g_words.data();
  std::size_t left = g_words.size();
  while (left > 0) {
    const ssize_t n = write(STDERR_FILENO, data, left);
    if (n <= 0) break;
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  _exit(g_status);
}

// Async-signal-safe: atomics, signal(), raise(), write() and _exit() only.
void OnInterrupt(int signal) {
  if (g_armed.load()) {
    int none = 0;
    g_pending.compare_exchange_strong(none, signal);
    return;
  }
  if (g_fixed.load()) EndWithOutcome();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

void InstallInterruptHandlers() {
  g_armed.store(true);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // Interrupted reads and writes go on: the request is acted upon at the
  // next safe point, not by failing whatever call was under way.
  action.sa_flags = SA_RESTART;
  for (int s : kSignals) sigaction(s, &action, nullptr);
}

void ArmInterrupts() {
  // Still armed (from start-up): a request noted before this is kept, for the
  // operation about to start to act upon.
  if (g_armed.exchange(true)) return;
  g_fixed.store(false);
  g_pending.store(0);
}

void DisarmInterrupts() {
  g_armed.store(false);
  const int pending = g_pending.exchange(0);
  if (pending != 0) {
    std::fflush(nullptr);
    if (g_fixed.load()) EndWithOutcome();
    std::signal(pending, SIG_DFL);
    std::raise(pending);
  }
}

void FixOutcome(const std::string& words, int status) {
  g_fixed.store(false);
  g_words = words + "\n";
  g_status = status;
  g_fixed.store(true);
}

int TakeInterrupt() { return g_pending.exchange(0); }

const char* InterruptName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

}  // namespace telvane::platform
