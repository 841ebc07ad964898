// Registers the desktop presentation with the framework when this library is
// linked into a program: a static object's constructor does it before main().
#include "framework/qt/qt_presentation.h"

namespace {

std::unique_ptr<Presentation> MakeQtPresentation() { return QtPresentation::Create(); }

struct Registrar {
  Registrar() { RegisterQtPresentation(); }
} registrar;

}  // namespace

void RegisterQtPresentation() { RegisterDesktopPresentation(&MakeQtPresentation); }
