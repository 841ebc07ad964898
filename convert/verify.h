// The comparison of a store with what converting the source gives: a
// person's records as a store holds them, and what differs between two such
// persons, record kind by record kind, record by record in list order and
// field by field, each difference one line for the user.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QORProfile;

namespace telvane::convert {

// The list kinds in the order a person is converted and counted.
inline constexpr int kListKinds = 5;
// Which of them a store block (store/format.h) is; -1 for none.
int ListOfBlock(const char* block);

// One person's records as a store holds them, as their stored images.
struct PersonRecords {
  std::optional<std::vector<std::uint8_t>> personal;  // nullopt: no personal record
  // Each list kind's records in list order.
  std::array<std::vector<std::vector<std::uint8_t>>, kListKinds> lists;
  // Of records a conversion gives: the source row of each (SourceRowName),
  // in the same order; empty for a store's.
  std::array<std::vector<std::string>, kListKinds> rows;
  // Records the store's counts name but its blocks do not hold, by kind.
  std::array<int, kListKinds> unreadable{};
};

// The records of person `id` in `profile`.
PersonRecords ReadPersonRecords(QORProfile& profile, std::uint32_t id);

// The differences between what converting gives of a person (`converted`,
// with its rows) and what the store holds of that person (`stored`), one
// line each, led by `person` ("person 3 Ann Lee"); none when they agree.
std::vector<std::string> PersonDifferences(const std::string& person,
                                           const PersonRecords& converted,
                                           const PersonRecords& stored);

}  // namespace telvane::convert
