// The program's command-line arguments as the program keeps every text: in
// UTF-8. On POSIX they are the bytes main() is given; on Windows they are
// taken from the system's UTF-16 command line, since the char arguments of
// main() are in the ANSI code page and lose every character it cannot hold
// (a folder named in Greek, or "José" under a code page without "é").
#pragma once

#include <string>
#include <vector>

namespace telvane::platform {

// The arguments, the program's name first; argc and argv are main()'s.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace telvane::platform
