// The Windows side of the desktop presentation: there is no module to load.
// The Win32 presentation is linked into the program and reached through the
// same entry point a module has (telvane_desktop_presentation), so that the
// interface check and the choice at start-up are the same on both systems.
#include <cstdio>

#include "platform/desktop_module.h"

std::vector<std::string> DesktopModuleCandidates(const std::string&) { return {}; }

std::unique_ptr<Presentation> LoadDesktopModule() {
  Presentation* made = nullptr;
  const int built_for = telvane_desktop_presentation(kDesktopModuleInterface, &made);
  if (built_for != kDesktopModuleInterface) {
    std::fprintf(stderr,
                 "telvane: the windows linked into this program were built for interface %d and "
                 "this program needs interface %d; using the terminal. Build the program and its "
                 "windows from one tree; TELVANE_UI=terminal chooses the terminal without this line.\n",
                 built_for, kDesktopModuleInterface);
    std::fflush(stderr);
    return nullptr;
  }
  return std::unique_ptr<Presentation>(made);
}
