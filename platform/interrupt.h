// Interrupt requests (SIGINT, SIGTERM, SIGHUP) turned into a flag that a long
// operation reads at its safe points, instead of ending the process in the
// middle of it. While armed, a request is only noted; once disarmed, the
// signal's normal action takes place again (a request already noted is
// acted upon at once).
#pragma once

#include <string>

namespace telvane::platform {

// Installs the handlers, armed. Called once at start-up, before anything
// that must not be cut short.
void InstallInterruptHandlers();

// Starts noting requests again after DisarmInterrupts (forgetting any noted
// before); while still armed, it keeps what was noted.
void ArmInterrupts();
// From here on a request ends the process as the signal does by default;
// one noted while armed does so now.
void DisarmInterrupts();

// Once a run's outcome is fixed (its store written or left alone for good),
// an interrupt must not take its closing words with it: from here until the
// next ArmInterrupts a request (and one noted but not yet acted upon) ends
// the process with `status`, after `words` are written to standard error.
void FixOutcome(const std::string& words, int status);

// The signal of the first request noted while armed, or 0; the request is
// then forgotten: the caller acts upon it.
int TakeInterrupt();

// "SIGINT", "SIGTERM", "SIGHUP" (on Windows also "log-off or shut-down"),
// or "a signal".
const char* InterruptName(int signal);

// The class of the Windows build's hidden window that takes the session's
// end (WM_QUERYENDSESSION, WM_ENDSESSION) as an interrupt request.
inline constexpr wchar_t kSessionWindowClass[] = L"TelvaneSessionEnd";

}  // namespace telvane::platform
