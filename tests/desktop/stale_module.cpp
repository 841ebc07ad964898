// A desktop module built for another interface than the program's: the
// program must refuse it without calling into it further.
#include "framework/desktop_module.h"

extern "C" __attribute__((visibility("default"))) int telvane_desktop_presentation(
    int, Presentation** made) {
  *made = nullptr;
  return kDesktopModuleInterface + 1;
}
