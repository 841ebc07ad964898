// Registers the Windows presentation as the desktop presentation when this
// library is linked into a program: a static object's constructor does it
// before main(). The desktop is there when the process's window station is
// one the user sees (DISPLAY means nothing on Windows).
#include "framework/win32/native.h"
#include "framework/win32/win32_presentation.h"

namespace {

std::unique_ptr<Presentation> MakeWin32Presentation() { return Win32Presentation::Create(); }

struct Registrar {
  Registrar() { RegisterWin32Presentation(); }
} registrar;

}  // namespace

void RegisterWin32Presentation() {
  RegisterDesktopPresentation(&MakeWin32Presentation, &telvane::win32::InteractiveDesktop);
}
