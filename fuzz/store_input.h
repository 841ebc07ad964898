// The input form of the store target: a store file described as a list of
// blocks, so that the fuzzer mutates block contents, names and identifiers
// rather than SQLite pages.
//
//   input := flags block*
//   flags := one byte; bit 0 also runs the writing operations; bits 1 to 3
//            pick an object of another program's the file holds beside the
//            store's table (kForeignObjects), which makes the store refuse it
//   block := name-selector id-selector length-low length-high data
//
// name-selector: the low four bits pick a name of kBlockNames; bit 7 stores the
// data as TEXT instead of a BLOB. id-selector: 0 to 254 are the identifier
// itself, 255 is followed by the identifier as four little-endian bytes. The
// data is `length` bytes, or what is left of the input when it is shorter.
// A later block with the same name and identifier replaces an earlier one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "store/format.h"

namespace telvane::fuzz {

// The names of the store's blocks, then near misses of them.
// The order is part of the input form: the committed corpora depend on it.
namespace format = store::format;
inline constexpr const char* kBlockNames[16] = {format::kNamesBlock,
                                                format::kCountsBlock,
                                                format::kPersonalBlock,
                                                format::kContactBlock,
                                                format::kConditionBlock,
                                                format::kMedicationBlock,
                                                format::kDrugAllergyBlock,
                                                format::kVaccinationBlock,
                                                format::kMedicalPhoneBlock,
                                                format::kEmergencyPhoneBlock,
                                                format::kInsurancePhoneBlock,
                                                "namearra",
                                                "",
                                                "NameArr",
                                                "NameArray",
                                                "Personal "};

struct FuzzBlock {
  std::string name;
  std::uint32_t id = 0;
  bool asText = false;
  std::vector<std::uint8_t> data;
};

// What bits 1 to 3 of the flags add to the file's schema; 0 and 5 to 7 add nothing.
inline constexpr const char* kForeignObjects[8] = {
    nullptr,
    "CREATE TRIGGER wipe AFTER INSERT ON block BEGIN DELETE FROM block; END;",
    "CREATE VIEW names AS SELECT name FROM block;",
    "CREATE TABLE notes(x);",
    "CREATE INDEX byid ON block(id);",
    nullptr,
    nullptr,
    nullptr};

struct StoreInput {
  bool writes = false;
  int foreign = 0;  // an index of kForeignObjects
  std::vector<FuzzBlock> blocks;
};

StoreInput ParseStoreInput(const std::uint8_t* data, std::size_t size);
// The input that parses back into `input`; blocks whose names are not in
// kBlockNames, or whose data is longer than 65535 bytes, are left out.
std::vector<std::uint8_t> EncodeStoreInput(const StoreInput& input);

// Writes a new profile store file (any file at the path is replaced) holding
// exactly these blocks, on the default file system (platform/file_system.h).
// False, with the reason in `why`, when SQLite fails.
bool WriteStoreFile(const std::string& path, const StoreInput& input, std::string& why);
// Every block of an existing store file, read with SQLite directly.
bool ReadStoreFile(const std::string& path, StoreInput& input, std::string& why);

}  // namespace telvane::fuzz
