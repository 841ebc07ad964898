// qordump: see and check what a profile store file holds.
#include <string>
#include <vector>

#include "platform/arguments.h"
#include "platform/console_text.h"
#include "tools/qordump.h"

int main(int argc, char** argv) {
  // In UTF-8 on every system (on Windows from the UTF-16 command line).
  const std::vector<std::string> args = telvane::platform::ProgramArguments(argc, argv);
  // Through PutText: a console shows the stored names whatever its code page.
  telvane::platform::TextStream out(stdout);
  telvane::platform::TextStream err(stderr);
  const int status = telvane::qordump::Main(args, out.stream(), err.stream());
  out.stream().flush();
  err.stream().flush();
  return status;
}
