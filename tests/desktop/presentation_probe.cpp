// Says which presentation a program linked with the desktop library draws
// with in the environment it is started in: "desktop" or "terminal".
#include <cstdio>
#include <memory>

#include "platform/presentation.h"
#include "platform/qt/qt_presentation.h"

int main() {
  const std::unique_ptr<Presentation> presentation = MakePresentation();
  std::puts(dynamic_cast<QtPresentation*>(presentation.get()) != nullptr ? "desktop"
                                                                         : "terminal");
  return 0;
}
