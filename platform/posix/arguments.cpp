/*
 * Copies the argument vector into owned strings, a null entry becoming an empty one.
 */
#include "platform/arguments.h"

namespace telvane::platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return args;
}

}  // namespace telvane::platform
