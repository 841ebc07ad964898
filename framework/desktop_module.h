// The desktop presentation as a module: a shared object (telvane-desktop.so,
// made from framework/qt) that the program loads with dlopen only when it
// chooses the desktop, so that a run in a terminal or a script never loads
// the window-system libraries, and a machine without them can still run the
// converter.
//
// The module is found beside the program first (the build tree, or an
// install that keeps both in one folder), then where cmake --install puts it
// relative to the program (<prefix>/lib/telvane/ beside <prefix>/bin/). It
// takes the framework's functions from the program, which exports them, so
// that there is one framework state (one queue, one presentation in use).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/presentation.h"

// The interface between program and module: the Presentation seam, the
// structures it passes, and the framework functions the module calls. Raise
// it whenever one of those changes, so that a module built from another tree
// is refused with a line instead of being called wrongly.
inline constexpr int kDesktopModuleInterface = 1;

// The module's one entry point, `extern "C"` so that it is found by its
// plain name. It returns the interface the module was built for; only when
// that is `wanted` does it make a presentation into *made (null when no
// window system can be reached). The program never links it; it looks it up
// in the loaded module by kDesktopModuleEntry.
extern "C" int telvane_desktop_presentation(int wanted, Presentation** made);
inline constexpr const char* kDesktopModuleEntry = "telvane_desktop_presentation";

// The places the module is looked for, in order, for a program in the folder
// `program_dir`.
std::vector<std::string> DesktopModuleCandidates(const std::string& program_dir);

// Loads the module and makes its presentation; null when it cannot be loaded
// (one line on standard error says which file and why) or when no window
// system can be reached. A program registers it as its desktop presentation:
//   RegisterDesktopPresentation(&LoadDesktopModule);
std::unique_ptr<Presentation> LoadDesktopModule();
