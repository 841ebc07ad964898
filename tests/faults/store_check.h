// Reading back a store file after a faulted run of the store writer and
// comparing it with what the writer reported (see plan.h).
#pragma once

#include <map>
#include <string>
#include <utility>

namespace telvane::test::faults {

struct Report {
  std::map<int, std::uint32_t> persons;        // plan person -> identifier
  std::map<std::pair<int, int>, int> records;  // (plan person, kind) -> records reported
};

Report ParseReport(const std::string& out);

// Every reported person and record is there and every listed person reads
// back in full; beyond that the file holds at most the one step in flight
// when the run stopped (a write that reached the file although its call did
// not return: the next person listed, or a count one above what was
// reported, with or without its record). Failures are gtest failures.
void ExpectStoreMatches(const std::string& path, const Report& report);

// qordump --check finds the store sound, or at most the one step in flight:
// the unlisted blocks of a person being added, or a count one above its list.
// As the run left it (`asLeft`) the file may also be unreadable for qordump,
// beside a rollback journal holding a change to undo (left while the store
// was made) or a write-ahead log that no program closed (the writer was
// killed or stopped), which qordump, changing nothing, will not recover.
// qordump runs in this process (its library, as its program runs it).
void ExpectCheckShowsOnlyTheStepInFlight(const std::string& file, bool asLeft);

// Every block of the store as "name id hex" lines, after the one opening for
// writing that plays back a journal a killed commit left; "no file" when
// there is none.
std::string StoreBlocks(const std::string& path);

}  // namespace telvane::test::faults
