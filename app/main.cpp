// The converter's entry point. The desktop presentation is the module
// loaded when the desktop is chosen (platform/desktop_module.h).
#include "app/resources.h"
#include "app/telvane_app.h"
#include "platform/desktop_module.h"

int main(int argc, char** argv) {
  RegisterDesktopPresentation(&LoadDesktopModule);
  return AfxWinMain(argc, argv, &TelvaneResources());
}
