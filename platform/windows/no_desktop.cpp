// A Windows program built without the Win32 presentation: the entry point
// makes no presentation, so the terminal is always taken.
#include "platform/desktop_module.h"

extern "C" int telvane_desktop_presentation(int wanted, Presentation** made) {
  *made = nullptr;
  return wanted;
}
