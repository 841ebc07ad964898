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

// Every reported person and record is there and every listed person reads
// back in full; beyond that the file holds at most the one step in flight
// when the run stopped (a write that reached the file although its call did
// not return: the next person listed, or a count one above what was
// reported, with or without its record). Failures are gtest failures.
void ExpectStoreMatches(const std::string& path, const Report& report);

}  // namespace telvane::test::faults
