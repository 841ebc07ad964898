// The sanitizer settings a test gives a program it starts: the parent's
// ASAN_OPTIONS with full unwinding added, and leak checks with the ODBC
// drivers' own leftovers suppressed. A driver keeps some allocations until
// it is unloaded; the suppression file (lsan-odbc.supp) names the driver,
// which only fully unwound stacks show.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace telvane::test {

// ASAN_OPTIONS and LSAN_OPTIONS, as name and value.
std::vector<std::pair<std::string, std::string>> ChildSanitizerSettings();

}  // namespace telvane::test
