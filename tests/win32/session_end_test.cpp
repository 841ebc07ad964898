// The end of the session (log-off, shut-down) reaches a program with windows
// as WM_QUERYENDSESSION and WM_ENDSESSION to its top-level windows: the
// interrupt handlers' hidden window takes them as an interrupt request,
// answered once the run has let go.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "platform/interrupt.h"

namespace {

using telvane::platform::ArmInterrupts;
using telvane::platform::DisarmInterrupts;
using telvane::platform::InterruptName;
using telvane::platform::TakeInterrupt;

HWND SessionWindow() {
  telvane::platform::InstallInterruptHandlers();
  return FindWindowExW(nullptr, nullptr, telvane::platform::kSessionWindowClass, nullptr);
}

// Waits for the request the window notes (the handler holds the sender
// until the run disarms); bounded by the test's own time limit.
int AwaitRequest() {
  int signal = 0;
  while ((signal = TakeInterrupt()) == 0) Sleep(1);
  return signal;
}

TEST(SessionEnd, EachMessageIsAnInterruptAnsweredOnceTheRunLetsGo) {
  const HWND window = SessionWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_EQ(GetParent(window), nullptr);  // top-level: the system's broadcast reaches it
  struct Case {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT answer;
  } const cases[] = {
      {WM_QUERYENDSESSION, 0, static_cast<LPARAM>(ENDSESSION_LOGOFF), TRUE},
      {WM_QUERYENDSESSION, 0, 0, TRUE},  // shut-down
      {WM_ENDSESSION, TRUE, static_cast<LPARAM>(ENDSESSION_LOGOFF), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message == WM_ENDSESSION ? "WM_ENDSESSION" : "WM_QUERYENDSESSION");
    ArmInterrupts();
    LRESULT answer = -1;
    std::thread session([&] { answer = SendMessageW(window, c.message, c.wParam, c.lParam); });
    const int signal = AwaitRequest();
    EXPECT_STREQ(InterruptName(signal), "log-off or shut-down");
    DisarmInterrupts();  // the request was taken: the process goes on
    session.join();
    EXPECT_EQ(answer, c.answer);
  }
}

TEST(SessionEnd, OutsideARunTheSessionEndsAsUsual) {
  const HWND window = SessionWindow();
  ASSERT_NE(window, nullptr);
  DisarmInterrupts();
  EXPECT_EQ(SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
  EXPECT_EQ(SendMessageW(window, WM_ENDSESSION, FALSE, 0), 0);  // the session goes on
  ArmInterrupts();
  EXPECT_EQ(SendMessageW(window, WM_ENDSESSION, FALSE, 0), 0);
  EXPECT_EQ(TakeInterrupt(), 0);
}

// Wine's own end of the session (wineboot --end-session) sends the two
// messages to every top-level window of the prefix, as a log-off does, and
// then ends the process: the request is printed before the run lets go, and
// the test Win32.SessionEndFromTheSystem looks for that line (this test runs
// alone, never with the others).
TEST(SessionEndFromTheSystem, IsAnInterrupt) {
  ASSERT_NE(SessionWindow(), nullptr);
  ArmInterrupts();
  wchar_t command[] = L"wineboot.exe --end-session";
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION ending{};
  if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start,
                      &ending)) {
    DisarmInterrupts();
    GTEST_SKIP() << "no wineboot.exe: not under Wine";
  }
  const int signal = AwaitRequest();
  std::printf("interrupt noted: %s\n", InterruptName(signal));
  std::fflush(stdout);
  DisarmInterrupts();
  WaitForSingleObject(ending.hProcess, INFINITE);
  CloseHandle(ending.hThread);
  CloseHandle(ending.hProcess);
}

}  // namespace
