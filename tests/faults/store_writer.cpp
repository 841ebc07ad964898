// The store writer of the fault tests as a program of its own (plan_writer.h
// says what it writes and reports): each step on stdout (unbuffered), one
// line each, and on a failure the store's reason on stderr with exit 1. The
// kill sweep and the message tests run it under the fault library.
// Usage: fault_store_writer [--hold] FILE
#include <cstdio>
#include <string>

#include "tests/faults/plan_writer.h"

int main(int argc, char** argv) {
  const bool hold = argc == 3 && std::string(argv[1]) == "--hold";
  if (argc != 2 && !hold) {
    std::fprintf(stderr, "usage: fault_store_writer [--hold] FILE\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  return telvane::test::faults::WritePlan(
      argv[argc - 1], hold,
      [](const std::string& line) { std::fputs((line + "\n").c_str(), stdout); },
      [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
}
