// The Windows side of interrupt requests: the console's control events
// (Ctrl+C and Ctrl+Break as SIGINT, the console window closed as SIGHUP,
// log-off and shut-down as SIGTERM), taken by a console control handler.
// The system calls the handler on a thread of its own; a request noted while
// armed is answered as handled, else the system's default ends the process.
#include <windows.h>

#include <csignal>
#include <cstdio>

#include <atomic>
#include <string>

#include "platform/interrupt.h"

namespace telvane::platform {
namespace {

// Windows has no hang-up signal; the closed console stands for it.
constexpr int kHangUp = 1;
// The exit status of a process ended by Ctrl+C (STATUS_CONTROL_C_EXIT).
constexpr UINT kInterruptedExit = 0xC000013A;

// The longest the handler holds the system off for an ending event: below
// the 5 seconds after which the system ends the process anyway.
constexpr DWORD kCommitWaitMs = 4000;

std::atomic<int> g_pending{0};
std::atomic<bool> g_armed{false};
// Set while disarmed (manual reset); made by InstallInterruptHandlers.
HANDLE g_disarmed = nullptr;
// The outcome's words and status (FixOutcome); read only while g_fixed is
// set, and changed only while it is not.
std::string g_words;
UINT g_status = 0;
std::atomic<bool> g_fixed{false};

// Writes the fixed outcome's words to standard error and ends with its status.
[[noreturn]] void EndWithOutcome() {
  std::fflush(nullptr);
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  if (err != nullptr && err != INVALID_HANDLE_VALUE) {
    WriteFile(err, g_words.data(), static_cast<DWORD>(g_words.size()), &written, nullptr);
  }
  ExitProcess(g_status);
}

int SignalOf(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: return SIGINT;
    case CTRL_CLOSE_EVENT: return kHangUp;
    default: return SIGTERM;  // CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT
  }
}

BOOL WINAPI OnControl(DWORD event) {
  if (!g_armed.load()) {
    if (g_fixed.load()) EndWithOutcome();
    return FALSE;  // the system's default: the process ends
  }
  int none = 0;
  g_pending.compare_exchange_strong(none, SignalOf(event));
  // For these the system ends the process as soon as the handler returns:
  // the run is let finish what it is writing (its commit, or its stop at the
  // next safe point, which leaves the store as it was) until it disarms.
  if ((event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) &&
      g_disarmed != nullptr) {
    WaitForSingleObject(g_disarmed, kCommitWaitMs);
  }
  return TRUE;
}

}  // namespace

void InstallInterruptHandlers() {
  if (g_disarmed == nullptr) g_disarmed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_armed.store(true);
  SetConsoleCtrlHandler(OnControl, TRUE);
}

void ArmInterrupts() {
  if (g_armed.load()) return;
  if (g_disarmed != nullptr) ResetEvent(g_disarmed);
  g_fixed.store(false);
  g_armed.store(true);
  g_pending.store(0);
}

void DisarmInterrupts() {
  g_armed.store(false);
  if (g_pending.exchange(0) != 0) {
    if (g_fixed.load()) EndWithOutcome();
    std::fflush(nullptr);
    ExitProcess(kInterruptedExit);
  }
  if (g_disarmed != nullptr) SetEvent(g_disarmed);
}

void FixOutcome(const std::string& words, int status) {
  g_fixed.store(false);
  g_words = words + "\r\n";
  g_status = static_cast<UINT>(status);
  g_fixed.store(true);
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
