/*
 * Puts the parent's ASAN_OPTIONS, when set and not empty, in front of the added
 * fast_unwind_on_malloc=0, as a later setting overrides an earlier one.
 */
#include "tests/support/child_sanitizers.h"

#include <cstdlib>

namespace telvane::test {

std::vector<std::pair<std::string, std::string>> ChildSanitizerSettings() {
  const char* asan = std::getenv("ASAN_OPTIONS");
  return {{"ASAN_OPTIONS",
           (asan != nullptr && *asan ? std::string(asan) + ":" : "") + "fast_unwind_on_malloc=0"},
          {"LSAN_OPTIONS",
           std::string("print_suppressions=0:suppressions=") + TELVANE_LSAN_SUPPRESSIONS}};
}

}  // namespace telvane::test
