// The Windows side of interrupt requests: the console's control events
// (Ctrl+C and Ctrl+Break as SIGINT, the console window closed as SIGHUP,
// log-off and shut-down as SIGTERM), taken by a console control handler.
// The system calls the handler on a thread of its own; a request noted while
// armed is answered as handled, else the system's default ends the process.
#include <windows.h>

#include <csignal>
#include <cstdio>

#include <atomic>

#include "platform/interrupt.h"

namespace telvane::platform {
namespace {

// Windows has no hang-up signal; the closed console stands for it.
constexpr int kHangUp = 1;
// The exit status of a process ended by Ctrl+C (STATUS_CONTROL_C_EXIT).
constexpr UINT kInterruptedExit = 0xC000013A;

std::atomic<int> g_pending{0};
std::atomic<bool> g_armed{false};

int SignalOf(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: return SIGINT;
    case CTRL_CLOSE_EVENT: return kHangUp;
    default: return SIGTERM;  // CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT
  }
}

BOOL WINAPI OnControl(DWORD event) {
  if (!g_armed.load()) return FALSE;  // the system's default: the process ends
  int none = 0;
  g_pending.compare_exchange_strong(none, SignalOf(event));
  return TRUE;
}

}  // namespace

void InstallInterruptHandlers() {
  g_armed.store(true);
  SetConsoleCtrlHandler(OnControl, TRUE);
}

void ArmInterrupts() {
  if (g_armed.exchange(true)) return;
  g_pending.store(0);
}

void DisarmInterrupts() {
  g_armed.store(false);
  if (g_pending.exchange(0) != 0) {
    std::fflush(nullptr);
    ExitProcess(kInterruptedExit);
  }
}

int TakeInterrupt() { return g_pending.exchange(0); }

const char* InterruptName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case kHangUp: return "SIGHUP";
    default: return "a signal";
  }
}

}  // namespace telvane::platform
