// A profile store made by the store's own classes, and damage done to it by
// hand with SQLite, for the qordump tests.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "store/ppstore.h"
#include "tests/store/store_files.h"
#include "tests/support/temp_dir.h"

namespace telvane::test {

// Two persons: Carl Brown (identifier 1) with a personal record holding
// Windows-1252 texts, two contacts and one record of every history kind but
// two conditions; Zoe adams (identifier 2) with a personal record only.
// Directory order: adams (entry 0), Brown (entry 1).
inline void MakeSampleStore(const std::string& path) {
  QORProfile store(path.c_str());
  QORProfPersonalInfo carl = Person("Carl", "Brown");
  const std::uint32_t c = store.AddPerson(&carl);
  carl.SetCity("K\xF6ln");
  carl.SetStreetAddr("Caf\xE9 Street 1");
  carl.SetWorkPhone("555 0100");
  carl.SetBirthdate("3", "14", "52");
  carl.SetPregnant("y");
  carl.SetBreastfeeding("N");
  carl.Store(c, &store);

  QORProfPhoneNumbers doctor;
  doctor.SetType(eMedicalPractioner);
  doctor.SetFirstName("Hanna");
  doctor.SetLastName("Doc");
  doctor.SetComment1("line one\nline two");
  doctor.Store(c, &store);
  QORProfPhoneNumbers insurer;
  insurer.SetType(eInsuranceInfo);
  insurer.SetInsuranceCo("Acme \x80 Care");  // the euro sign
  insurer.SetPolicyNumber("P-7");
  insurer.Store(c, &store);

  QORProfConditionHistory diabetes;
  diabetes.SetCondition("Diabetes");
  diabetes.SetStartDate(39567);      // 1995-01-15
  diabetes.SetDiagnosedDate(41599);  // 1999-12-31
  diabetes.SetComment("watch \"sugar\"");
  diabetes.Store(c, &store);
  QORProfConditionHistory angina;
  angina.SetCondition("Angina");
  angina.SetStartDate(41633);  // 2000-01-01
  angina.SetEndDate(42017);    // month 13 of 2000, read back as month 0 of 2001
  angina.Store(c, &store);

  QORProfMedication medication;
  medication.SetDrugName("Aspirin");
  medication.SetStartDate(39567);
  medication.Store(c, &store);
  QORProfDrugAllergy allergy;
  allergy.SetDrugName("Penicillin");
  allergy.SetComment("rash");
  allergy.Store(c, &store);
  QORProfVaccination vaccination;
  vaccination.SetVaccination("Tetanus");
  vaccination.SetDate(41633);
  vaccination.SetRenewalDate(0xFFFFFFFFu);  // -1 as stored: 31 December 1899
  vaccination.Store(c, &store);

  QORProfPersonalInfo zoe = Person("Zoe", "adams");
  const std::uint32_t z = store.AddPerson(&zoe);
  zoe.Store(z, &store);
}

// Writes a block's bytes, creating the row, straight into the file.
inline void PutBlob(const std::string& file, const char* name, std::uint32_t id,
                    const Bytes& data) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(
      sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO block(name, id, data) VALUES (?1, ?2, ?3)", -1,
                         &stmt, nullptr),
      SQLITE_OK);
  static const std::uint8_t kNothing = 0;
  sqlite3_bind_text(stmt, 1, name, -1, SQLITE_STATIC);
  sqlite3_bind_int64(stmt, 2, id);
  sqlite3_bind_blob(stmt, 3, data.empty() ? &kNothing : data.data(), static_cast<int>(data.size()),
                    SQLITE_STATIC);
  EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

inline Bytes Blob(const std::string& file, const char* name, std::uint32_t id) {
  auto bytes = ReadBlob(file, name, id);
  EXPECT_TRUE(bytes.has_value()) << name << " " << id;
  return bytes.value_or(Bytes{});
}

inline void PutU16At(Bytes& b, std::size_t offset, std::uint16_t value) {
  b.at(offset) = static_cast<std::uint8_t>(value & 0xFF);
  b.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

inline void PutU32At(Bytes& b, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) b.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace telvane::test
