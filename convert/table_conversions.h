// The per-table conversions of a run: the current row of the person
// recordset becomes the person's record, and each of the five child tables
// the person's list of its kind, each row one record. They write into the
// profile store they are given, whatever it is (the run's store, or one in
// memory), and note what they store differently in the report set with
// SetReport. Framework-free: they need the six recordsets and nothing else.
#pragma once

#include <cstdint>

#include "convert/conversion_run.h"

namespace telvane::convert {

class TableConversions : public PersonSteps {
 public:
  // The recordsets, not owned; each child recordset is opened, read and
  // closed by its conversion, the person recordset only read.
  explicit TableConversions(const SourceSets& sets) : sets_(sets) {}

  void UpdatePersonInfo(QORProfile* Profile, std::uint32_t* id) override;
  void UpdatePhone(QORProfile* Profile, std::int16_t nPerson, std::uint32_t id) override;
  void UpdateCondition(QORProfile* Profile, std::int16_t nPerson, std::uint32_t id,
                       std::int16_t* nStrCount) override;
  void UpdateDrugAllergy(QORProfile* Profile, std::int16_t nPerson, std::uint32_t id,
                         std::int16_t* nStrCount) override;
  void UpdateMedicalHist(QORProfile* Profile, std::int16_t nPerson, std::uint32_t id,
                         std::int16_t* nStrCount) override;
  void UpdateVaccinations(QORProfile* Profile, std::int16_t nPerson, std::uint32_t id) override;

 private:
  // Opens `set` sorted by "PPNum" with the filter "PPNum = <nPerson>";
  // raises RunStopped when the open reported failure.
  static void OpenForPerson(CRecordset* set, std::int16_t nPerson);

  SourceSets sets_;
};

}  // namespace telvane::convert
