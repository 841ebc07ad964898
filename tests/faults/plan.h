// What the store writer of the fault tests writes: a fixed plan of persons
// and records, so that a test can tell from the writer's report lines what
// must be in the file and what the file may hold beyond that.
#pragma once

#include <string>

namespace telvane::test::faults {

inline constexpr int kPlanPersons = 2;
inline constexpr int kPlanRecordsPerKind = 2;
inline constexpr int kPlanKinds = 5;  // contacts, conditions, medications, allergies, vaccinations
inline constexpr const char* kKindNames[kPlanKinds] = {"contact", "condition", "medication",
                                                       "allergy", "vaccination"};

inline std::string PlanFirstName(int person) { return "First" + std::to_string(person); }
inline std::string PlanLastName(int person) { return "Planned" + std::to_string(person); }
// The key text of record `index` of a kind of a person (the contact's first
// name, the condition, the drug, the vaccination).
inline std::string PlanKey(int person, int kind, int index) {
  return std::string(kKindNames[kind]) + " " + std::to_string(person) + "." + std::to_string(index);
}

}  // namespace telvane::test::faults
