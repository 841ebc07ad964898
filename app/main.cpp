// The converter's entry point.
#include "app/resources.h"
#include "app/telvane_app.h"
#include "platform/interrupt.h"

int main(int argc, char** argv) {
  // From the start: an interrupt request is then noted, and acted upon where
  // the conversion can stop without harm, instead of ending the process.
  telvane::platform::InstallInterruptHandlers();
  return AfxWinMain(argc, argv, &TelvaneResources());
}
