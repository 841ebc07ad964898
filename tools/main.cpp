// qordump: see and check what a profile store file holds.
#include <iostream>
#include <string>
#include <vector>

#include "tools/qordump.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  return telvane::qordump::Main(args, std::cout, std::cerr);
}
