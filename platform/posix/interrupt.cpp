#include "platform/interrupt.h"

#include <csignal>
#include <cstdio>

#include <atomic>

namespace telvane::platform {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> g_pending{0};
std::atomic<bool> g_armed{false};

// Async-signal-safe: atomics, signal() and raise() only.
void OnInterrupt(int signal) {
  if (g_armed.load()) {
    int none = 0;
    g_pending.compare_exchange_strong(none, signal);
    return;
  }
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
  g_pending.store(0);
}

void DisarmInterrupts() {
  g_armed.store(false);
  const int pending = g_pending.exchange(0);
  if (pending != 0) {
    std::fflush(nullptr);
    std::signal(pending, SIG_DFL);
    std::raise(pending);
  }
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
