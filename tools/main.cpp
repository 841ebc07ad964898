// qordump: see and check what a profile store file holds.
#include <string>
#include <vector>

#include "platform/console_text.h"
#include "tools/qordump.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  // Through PutText: a console shows the stored names whatever its code page.
  telvane::platform::TextStream out(stdout);
  telvane::platform::TextStream err(stderr);
  const int status = telvane::qordump::Main(args, out.stream(), err.stream());
  out.stream().flush();
  err.stream().flush();
  return status;
}
