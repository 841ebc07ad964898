// The Windows side of interrupt requests: the console's control events
// (Ctrl+C and Ctrl+Break as SIGINT, the console window closed as SIGHUP),
// taken by a console control handler, and the end of the session (log-off,
// shut-down), which the system tells a program with windows only by
// WM_QUERYENDSESSION and WM_ENDSESSION to its top-level windows (its console
// control handler never gets CTRL_LOGOFF_EVENT or CTRL_SHUTDOWN_EVENT once
// user32 is loaded). Those two are taken by a hidden top-level window on a
// thread of its own, so that they are answered while the run is busy.
// The system calls the handler on a thread of its own; a request noted while
// armed is answered as handled, else the system's default ends the process.
#include <windows.h>

#include <csignal>
#include <cstdio>

#include <atomic>
#include <string>

#include "platform/console_text.h"
#include "platform/interrupt.h"

namespace telvane::platform {
namespace {

// Windows has no hang-up signal; the closed console stands for it.
constexpr int kHangUp = 1;
// The end of the session: no signal number of its own either.
constexpr int kSessionEnd = 100;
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

// Writes the fixed outcome's words to standard error (a console as its
// characters, a file or pipe as UTF-8) and ends with its status. Called on
// the handler's thread, where the system lets it do so.
[[noreturn]] void EndWithOutcome() {
  std::fflush(nullptr);
  PutText(stderr, g_words);
  ExitProcess(g_status);
}

int SignalOf(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: return SIGINT;
    case CTRL_CLOSE_EVENT: return kHangUp;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: return kSessionEnd;
    default: return SIGTERM;
  }
}

// Notes `signal` while armed and holds the caller until the run has let
// go (its commit complete, or its stop at the next safe point, which leaves
// the store as it was), at most kCommitWaitMs. False when not armed.
bool NoteAndWait(int signal) {
  if (!g_armed.load()) return false;
  int none = 0;
  g_pending.compare_exchange_strong(none, signal);
  if (g_disarmed != nullptr) WaitForSingleObject(g_disarmed, kCommitWaitMs);
  return true;
}

BOOL WINAPI OnControl(DWORD event) {
  // For these the system ends the process as soon as the handler returns:
  // the run is let finish what it is writing until it disarms.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    if (NoteAndWait(SignalOf(event))) return TRUE;
    if (g_fixed.load()) EndWithOutcome();
    return FALSE;
  }
  if (!g_armed.load()) {
    if (g_fixed.load()) EndWithOutcome();
    return FALSE;  // the system's default: the process ends
  }
  int none = 0;
  g_pending.compare_exchange_strong(none, SignalOf(event));
  return TRUE;
}

// The session's end. The session may end (TRUE) once the run has let go;
// after WM_ENDSESSION the system ends the process.
LRESULT CALLBACK OnSessionMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_QUERYENDSESSION: NoteAndWait(kSessionEnd); return TRUE;
    case WM_ENDSESSION:
      if (wParam != FALSE) NoteAndWait(kSessionEnd);
      return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

DWORD WINAPI SessionWatch(void* ready) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = OnSessionMessage;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kSessionWindowClass;
  RegisterClassW(&windowClass);
  // Top-level and never shown: a window only for messages would not get
  // the session's messages.
  const HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, kSessionWindowClass, L"", WS_POPUP, 0, 0, 0,
                                      0, nullptr, nullptr, windowClass.hInstance, nullptr);
  SetEvent(static_cast<HANDLE>(ready));
  if (window == nullptr) return 1;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}

}  // namespace

void InstallInterruptHandlers() {
  if (g_disarmed == nullptr) g_disarmed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_armed.store(true);
  SetConsoleCtrlHandler(OnControl, TRUE);
  static bool watching = false;
  if (!watching) {
    watching = true;
    // Its window is there before the run starts.
    const HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE thread = CreateThread(nullptr, 0, SessionWatch, ready, 0, nullptr);
    if (thread != nullptr) {
      WaitForSingleObject(ready, INFINITE);
      CloseHandle(thread);
    }
    if (ready != nullptr) CloseHandle(ready);
  }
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
  g_words = words + "\n";
  g_status = static_cast<UINT>(status);
  g_fixed.store(true);
}

int TakeInterrupt() { return g_pending.exchange(0); }

const char* InterruptName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case kHangUp: return "SIGHUP";
    case kSessionEnd: return "log-off or shut-down";
    default: return "a signal";
  }
}

}  // namespace telvane::platform
