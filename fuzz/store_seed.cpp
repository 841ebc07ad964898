// Seeds of the store target's corpus.
//   fuzz_store_seed STORE.qor OUTPUT [--writes]  a real store file as one input
//   fuzz_store_seed --sample FOLDER              stores made through the store's
//                                                own calls, one input each
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/store_input.h"
#include "store/ppstore.h"

namespace {

// Reads the blocks of the store file, sets the writes flag and encodes the result as one input.
// Blocks that EncodeStoreInput has no form for are dropped without an error, so true does not mean
// that every block was kept.
bool Save(const std::string& store, const std::string& output, bool writes) {
  telvane::fuzz::StoreInput input;
  std::string why;
  if (!telvane::fuzz::ReadStoreFile(store, input, why)) {
    std::fprintf(stderr, "%s: cannot be read: %s\n", store.c_str(), why.c_str());
    return false;
  }
  input.writes = writes;
  const auto bytes = telvane::fuzz::EncodeStoreInput(input);
  std::ofstream out(output, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Also catches an output that did not open, since writing to a failed stream does nothing and
  // leaves it failed.
  if (!out) {
    std::fprintf(stderr, "%s: cannot be written\n", output.c_str());
    return false;
  }
  return true;
}

// One person with a record of every kind; `rows` of each list kind.
void AddPerson(QORProfile& profile, const char* first, const char* last, int rows) {
  QORProfPersonalInfo person;
  person.SetFirstName(first);
  person.SetLastName(last);
  person.SetSSN("123-45-6789");
  person.SetGender("F");
  person.SetBirthdate("4", "17", "52");
  person.SetPregnant("N");
  // The directory entry comes first because every record below is stored under the identifier it
  // returns; 0 means there is none, and nothing is stored.
  const std::uint32_t id = profile.AddPerson(&person);
  if (id == 0) return;
  person.Store(id, &profile);
  for (int i = 0; i < rows; ++i) {
    const std::string n = std::to_string(i);
    QORProfPhoneNumbers contact;
    // Cycles through the type values 0 to 3; with two rows only 0 and 1 occur.
    contact.SetType(static_cast<ePhoneNumberType>(i % 4));
    contact.SetFirstName(("Dr " + n).c_str());
    contact.SetInsuranceCo(("Mutual " + n).c_str());
    contact.SetComment1("Calls back on Tuesdays");
    contact.Store(id, &profile);
    QORProfConditionHistory condition;
    condition.SetCondition(("Asthma " + n).c_str());
    // 416 is 13 * 32, so a middle part up to 12 and a last part up to 31 never run into the
    // leading one: 39520 + 96 + 1 = 39617.
    condition.SetStartDate(95 * 416 + 3 * 32 + 1);
    condition.SetComment(std::string(200, 'c').c_str());
    condition.Store(id, &profile);
    QORProfMedication medication;
    medication.SetDrugName(("Salbutamol " + n).c_str());
    // The largest remainder below 416 (12 * 32 + 31 = 415) gives 40351, one short of 97 * 416.
    medication.SetEndDate(96 * 416 + 12 * 32 + 31);
    medication.Store(id, &profile);
    QORProfDrugAllergy allergy;
    allergy.SetDrugName(("Penicillin " + n).c_str());
    allergy.Store(id, &profile);
    QORProfVaccination vaccination;
    vaccination.SetVaccination(("Tetanus " + n).c_str());
    vaccination.SetDate(90 * 416 + 6 * 32 + 15);
    vaccination.Store(id, &profile);
  }
}

bool Sample(const std::filesystem::path& folder) {
  struct Seed {
    const char* name;
    int persons;
    int rows;
    bool writes;
  };
  // Three persons with two rows of the five list kinds give 30 list records. The 24 persons
  // without rows fill the directory and carry only their personal records.
  const Seed seeds[] = {
      {"empty", 0, 0, false},
      {"one-person", 1, 1, false},
      {"three-persons", 3, 2, true},
      {"full-directory", 24, 0, false},
  };
  std::filesystem::create_directories(folder);
  const std::string store = (folder / "sample.qor").string();
  bool ok = true;
  for (const Seed& seed : seeds) {
    // A file left from the previous seed would add its persons to this one.
    std::filesystem::remove(store);
    {
      // The inner scope destroys the profile before Save reads the file through SQLite directly.
      QORProfile profile(store.c_str());
      for (int p = 0; p < seed.persons; ++p) {
        const std::string first = "First" + std::to_string(p);
        AddPerson(profile, first.c_str(), "Sample", seed.rows);
      }
    }
    // Save stands left of && so that it still runs after an earlier seed has failed.
    ok = Save(store, (folder / seed.name).string(), seed.writes) && ok;
  }
  std::filesystem::remove(store);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Tested first, because three arguments also fit the STORE OUTPUT form.
  if (argc == 3 && std::strcmp(argv[1], "--sample") == 0) return Sample(argv[2]) ? 0 : 1;
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: fuzz_store_seed STORE.qor OUTPUT [--writes]\n"
                 "       fuzz_store_seed --sample FOLDER\n");
    return 2;
  }
  return Save(argv[1], argv[2], argc > 3 && std::strcmp(argv[3], "--writes") == 0) ? 0 : 1;
}
