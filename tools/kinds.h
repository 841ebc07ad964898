// What qordump knows of the store's blocks: names, record sizes, where each
// list's count stands in "ItmCount" and where its key lies.
#pragma once

#include <cstddef>
#include <cstdint>

namespace telvane::qordump {

inline constexpr const char* kNamesBlock = "NameArra";
inline constexpr std::uint32_t kNamesId = 1;
inline constexpr const char* kCountsBlock = "ItmCount";
inline constexpr const char* kPersonalBlock = "Personal";
inline constexpr std::size_t kPersonalSize = 332;

enum class ListId { kContacts, kConditions, kMedications, kDrugAllergies, kVaccinations };

struct ListInfo {
  ListId list;
  const char* block;
  std::size_t recordSize;
  const char* countField;    // its name in "ItmCount"
  std::size_t countOffset;   // its offset in "ItmCount"
  const char* title;         // for reading
  std::size_t keyOffset;     // the key text; contacts of the insurance kind use
  std::size_t keyWidth;      // the insurance company instead (see kInsuranceKey)
};

// In the order a person's lists are shown.
inline constexpr ListInfo kLists[] = {
    {ListId::kContacts, "PhoneNum", 1434, "NumPhoneNumbers", 6, "Contacts", 44, 26},
    {ListId::kConditions, "CondHist", 332, "NumConditions", 0, "Conditions", 0, 64},
    {ListId::kMedications, "MedHist", 520, "NumMedication", 4, "Medications", 0, 256},
    {ListId::kDrugAllergies, "DrugAll", 512, "NumDrugAllergies", 2, "Drug allergies", 0, 256},
    {ListId::kVaccinations, "Vacc", 392, "NumVaccinations", 8, "Vaccinations", 0, 128},
};

// Insurance contacts sort by m_InsuranceCo; the kind is the 16-bit m_Type at 0.
inline constexpr std::size_t kInsuranceKeyOffset = 890;
inline constexpr std::size_t kInsuranceKeyWidth = 32;
inline constexpr std::int16_t kInsuranceType = 2;
inline constexpr std::size_t kContactSize = 1434;

}  // namespace telvane::qordump
