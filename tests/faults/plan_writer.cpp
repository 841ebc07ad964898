// The plan written through the store; see plan_writer.h.
#include "tests/faults/plan_writer.h"

#include <string>

#include "store/ppstore.h"
#include "tests/faults/plan.h"

namespace telvane::test::faults {
namespace {

// Hands the store's message to `fail` before returning true, so a caller that sees true has only
// to return 1.
bool Failed(const QORProfile& profile, const Say& fail) {
  if (!profile.GetStatus().Failed()) return false;
  fail(profile.GetStatus().message);
  return true;
}

// Returns nothing, so the caller has to read the profile's status after each call. Both texts come
// from PlanKey: person 1, kind 2, index 0 gives "medication 1.0" and "comment of medication 1.0".
void StoreRecord(QORProfile& profile, std::uint32_t id, int person, int kind, int index) {
  const std::string key = PlanKey(person, kind, index);
  const std::string comment = "comment of " + key;
  switch (kind) {
    case 0: {
      QORProfPhoneNumbers r;
      r.SetType(eEmergencyContact);
      r.SetFirstName(key.c_str());
      r.SetComment1(comment.c_str());
      r.Store(id, &profile);
      return;
    }
    case 1: {
      QORProfConditionHistory r;
      r.SetCondition(key.c_str());
      r.SetComment(comment.c_str());
      r.Store(id, &profile);
      return;
    }
    case 2: {
      QORProfMedication r;
      r.SetDrugName(key.c_str());
      r.SetComment(comment.c_str());
      r.Store(id, &profile);
      return;
    }
    case 3: {
      QORProfDrugAllergy r;
      r.SetDrugName(key.c_str());
      r.SetComment(comment.c_str());
      r.Store(id, &profile);
      return;
    }
    // Takes kind 4, the last in kKindNames; a kind added to the plan without its own case would be
    // stored as a vaccination.
    default: {
      QORProfVaccination r;
      r.SetVaccination(key.c_str());
      r.SetComment(comment.c_str());
      r.Store(id, &profile);
      return;
    }
  }
}

}  // namespace

int WritePlan(const std::string& file, bool hold, const Say& report, const Say& fail) {
  QORProfile profile(file.c_str(), hold);
  if (Failed(profile, fail)) return 1;
  for (int p = 0; p < kPlanPersons; ++p) {
    QORProfPersonalInfo person;
    person.SetFirstName(PlanFirstName(p).c_str());
    person.SetLastName(PlanLastName(p).c_str());
    person.SetSSN(("SSN-" + std::to_string(p)).c_str());
    const std::uint32_t id = profile.AddPerson(&person);
    if (Failed(profile, fail)) return 1;
    // Tested after Failed, so an identifier of 0 here means there was no room, not that the store
    // failed.
    if (id == 0) {
      fail("the directory is full");
      return 1;
    }
    person.Store(id, &profile);
    // The directory reaches the file only when written.
    profile.WriteNames();
    if (Failed(profile, fail)) return 1;
    report("person " + std::to_string(p) + " " + std::to_string(id));
    for (int k = 0; k < kPlanKinds; ++k) {
      for (int i = 0; i < kPlanRecordsPerKind; ++i) {
        StoreRecord(profile, id, p, k, i);
        if (Failed(profile, fail)) return 1;
        // A full list is asked for separately, before the report line, so that a record that found
        // no room is not reported as stored.
        if (profile.GetStatus().IsListFull()) {
          fail("a list is full");
          return 1;
        }
        // The report counts from 1 but the key from 0: person 0, kind 2, i = 1 is reported as
        // "record 0 2 2" and has the key "medication 0.1".
        report("record " + std::to_string(p) + " " + std::to_string(k) + " " +
               std::to_string(i + 1));
      }
    }
  }
  if (hold) {
    if (profile.Commit() != True) {
      // Called only to pass on the reason; a commit that is not True returns 1 either way.
      Failed(profile, fail);
      return 1;
    }
    report("committed");
    return 0;
  }
  if (profile.WriteNames() != True && Failed(profile, fail)) return 1;
  return 0;
}

}  // namespace telvane::test::faults
