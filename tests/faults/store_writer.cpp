// The store writer of the fault tests: writes the plan of plan.h into a
// profile store file through QORProfile and reports each completed step on
// stdout (unbuffered), one line each:
//   person P ID      person P of the plan is in the directory with identifier ID
//   record P K N     the Nth record (from 1) of kind K of person P is stored
// On a failure of the store it prints the store's reason on stderr and exits 1.
// With --hold the store holds every change until one Commit() at the end: the
// steps are reported as they are held, then "committed" once Commit() returned
// True (exit 0); a False Commit() exits 1 with the store's reason.
// Usage: fault_store_writer [--hold] FILE
#include <cstdio>
#include <string>

#include "store/ppstore.h"
#include "tests/faults/plan.h"

namespace {

using namespace telvane::test::faults;

bool Failed(const QORProfile& profile) {
  if (!profile.GetStatus().Failed()) return false;
  std::fprintf(stderr, "%s\n", profile.GetStatus().message.c_str());
  return true;
}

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

int main(int argc, char** argv) {
  const bool hold = argc == 3 && std::string(argv[1]) == "--hold";
  if (argc != 2 && !hold) {
    std::fprintf(stderr, "usage: fault_store_writer [--hold] FILE\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  QORProfile profile(argv[argc - 1], hold);
  if (Failed(profile)) return 1;
  for (int p = 0; p < kPlanPersons; ++p) {
    QORProfPersonalInfo person;
    person.SetFirstName(PlanFirstName(p).c_str());
    person.SetLastName(PlanLastName(p).c_str());
    person.SetSSN(("SSN-" + std::to_string(p)).c_str());
    const std::uint32_t id = profile.AddPerson(&person);
    if (Failed(profile)) return 1;
    if (id == 0) {
      std::fprintf(stderr, "the directory is full\n");
      return 1;
    }
    person.Store(id, &profile);
    // The directory reaches the file only when written.
    profile.WriteNames();
    if (Failed(profile)) return 1;
    std::printf("person %d %u\n", p, id);
    for (int k = 0; k < kPlanKinds; ++k) {
      for (int i = 0; i < kPlanRecordsPerKind; ++i) {
        StoreRecord(profile, id, p, k, i);
        if (Failed(profile)) return 1;
        if (profile.GetStatus().IsListFull()) {
          std::fprintf(stderr, "a list is full\n");
          return 1;
        }
        std::printf("record %d %d %d\n", p, k, i + 1);
      }
    }
  }
  if (hold) {
    if (profile.Commit() != True) {
      Failed(profile);
      return 1;
    }
    std::printf("committed\n");
    return 0;
  }
  if (profile.WriteNames() != True && Failed(profile)) return 1;
  return 0;
}
