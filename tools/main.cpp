// qordump: see and check what a profile store file holds.
#include <iostream>
#include <string>
#include <vector>

#include "platform/arguments.h"
#include "tools/qordump.h"

int main(int argc, char** argv) {
  // In UTF-8 on every system (on Windows from the UTF-16 command line).
  const std::vector<std::string> args = telvane::platform::ProgramArguments(argc, argv);
  return telvane::qordump::Main(args, std::cout, std::cerr);
}
