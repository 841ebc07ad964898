// Reading back a store file after a faulted run of the store writer and
// comparing it with what the writer reported (see plan.h).
#pragma once

#include <map>
#include <string>
#include <utility>

namespace telvane::test::faults {

struct Report {
  std::map<int, std::uint32_t> persons;     // plan person -> identifier
  std::map<std::pair<int, int>, int> records;  // (plan person, kind) -> records reported
};

Report ParseReport(const std::string& out);

// Every listed person is a reported one and reads back in full; every
// reported record is there; at most the one step in flight when the run
// stopped shows as a count one above its records. Failures are gtest failures.
void ExpectStoreMatches(const std::string& path, const Report& report);

}  // namespace telvane::test::faults
