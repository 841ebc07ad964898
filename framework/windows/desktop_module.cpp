// The Windows side of the desktop presentation: there is no module to load.
// telvane.exe links the Win32 presentation in (framework/win32), which
// registers itself as the desktop presentation before main(), so the
// program never registers LoadDesktopModule here; a program without the
// Win32 windows (the test programs) has no desktop and takes the terminal.
#include "framework/desktop_module.h"

std::vector<std::string> DesktopModuleCandidates(const std::string&) { return {}; }

std::unique_ptr<Presentation> LoadDesktopModule() { return nullptr; }
