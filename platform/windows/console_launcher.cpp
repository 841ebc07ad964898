// telvane.com, the console launcher of the Windows build. telvane.exe is a
// program of the Windows subsystem (a double click shows its windows and no
// console), and neither cmd nor PowerShell waits for such a program or takes
// its exit status. Typed as "telvane" in a console, this program runs first
// (.COM comes before .EXE): it starts telvane.exe from its own folder with
// the same arguments on this console, waits for it and ends with its exit
// status.
//
// Standard streams that are files or pipes are handed on as they are; those
// that are this console are handed on as none, and telvane.exe, told by the
// variable below, attaches to this console and opens them there
// (platform/windows/standard_streams.cpp).
#include <windows.h>

#include <cwchar>
#include <string>

#include "platform/standard_streams.h"
#include "platform/windows/wide_text.h"

namespace {

// The launcher's own Ctrl+C and Ctrl+Break are ignored: the converter, on
// the same console, receives them too and ends the run with its message;
// the launcher then ends with the converter's status.
BOOL WINAPI OnControl(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

std::wstring ModulePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// The command line after the program's own name, as the system gave it (the
// name is quoted or ends at the first blank; a quoted name has no quote in it).
const wchar_t* Arguments(const wchar_t* line) {
  if (*line == L'"') {
    ++line;
    while (*line != L'\0' && *line != L'"') ++line;
    if (*line == L'"') ++line;
  } else {
    while (*line != L'\0' && *line != L' ' && *line != L'\t') ++line;
  }
  return line;
}

void Complain(const std::wstring& text) {
  const std::wstring line = L"telvane: " + text + L"\r\n";
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  DWORD written = 0;
  if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
  if (GetConsoleMode(err, &mode)) {
    WriteConsoleW(err, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    return;
  }
  const std::string utf8 = telvane::platform::Narrow(line);
  WriteFile(err, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

// The handle to hand on for a standard stream: none for this console (the
// converter opens its own there), else an inheritable copy.
HANDLE HandOn(DWORD which) {
  const HANDLE own = GetStdHandle(which);
  DWORD mode = 0;
  if (own == nullptr || own == INVALID_HANDLE_VALUE || GetConsoleMode(own, &mode)) return nullptr;
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

}  // namespace

int main() {
  std::wstring program = ModulePath();
  const std::size_t dot = program.find_last_of(L".\\/");
  if (program.empty() || dot == std::wstring::npos || program[dot] != L'.') {
    Complain(L"the launcher cannot find its own file name.");
    return 1;
  }
  program.replace(dot, std::wstring::npos, L".exe");
  std::wstring line = L"\"" + program + L"\"" + Arguments(GetCommandLineW());

  SetConsoleCtrlHandler(OnControl, TRUE);
  SetEnvironmentVariableA(telvane::platform::kConsoleLauncherVariable, "1");
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = HandOn(STD_INPUT_HANDLE);
  start.hStdOutput = HandOn(STD_OUTPUT_HANDLE);
  start.hStdError = HandOn(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child{};
  const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &start, &child);
  const DWORD error = GetLastError();
  for (HANDLE h : {start.hStdInput, start.hStdOutput, start.hStdError}) {
    if (h != nullptr) CloseHandle(h);
  }
  if (!started) {
    Complain(L"cannot start " + program + L": " +
             telvane::platform::Widen(telvane::platform::SystemErrorText(error)) +
             L". Keep telvane.com and telvane.exe together in one folder, as the zip holds them.");
    return 1;
  }
  CloseHandle(child.hThread);
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 1;
  if (!GetExitCodeProcess(child.hProcess, &status)) status = 1;
  CloseHandle(child.hProcess);
  return static_cast<int>(status);
}
