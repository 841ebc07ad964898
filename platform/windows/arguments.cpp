// The arguments from the UTF-16 command line (GetCommandLineW), split by the
// system's own rules (CommandLineToArgvW, the rules of the C runtime's
// splitting), each made UTF-8.
#include "platform/arguments.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/windows/wide_text.h"

namespace telvane::platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  if (wide != nullptr) {
    for (int i = 0; i < count; ++i) args.push_back(Narrow(wide[i]));
    LocalFree(wide);
    return args;
  }
  // Without the system's splitting, the C runtime's (in the ANSI code page).
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return args;
}

}  // namespace telvane::platform
