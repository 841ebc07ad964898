// The entry point of the desktop module (telvane-desktop.so): the program
// that loads it asks for its presentation through this one C function.
#include "framework/desktop_module.h"
#include "framework/qt/qt_presentation.h"

extern "C" __attribute__((visibility("default"))) int telvane_desktop_presentation(
    int wanted, Presentation** made) {
  *made = nullptr;
  if (wanted == kDesktopModuleInterface) *made = QtPresentation::Create().release();
  return kDesktopModuleInterface;
}
