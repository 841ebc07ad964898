#include "convert/verify.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

#include "convert/convert.h"
#include "convert/report.h"
#include "platform/ansi_text.h"
#include "store/format.h"
#include "store/ppstore.h"
#include "store/record_fields.h"

namespace telvane::convert {
namespace {

namespace format = telvane::store::format;
namespace fields = telvane::store::record_fields;
using telvane::store::NamedField;
using Image = std::vector<std::uint8_t>;

// The records of one list of person `id`, `count` of them as the counts
// say; those the block does not hold are counted in `unreadable`.
template <typename Record, typename LoadType>
std::vector<Image> LoadList(QORProfile& profile, std::uint32_t id, std::int16_t count,
                            int& unreadable) {
  std::vector<Image> images;
  for (int i = 0; i < count; ++i) {
    Record record;
    if (!record.Load(id, static_cast<std::uint16_t>(i), &profile)) {
      unreadable = count - i;
      break;
    }
    LoadType image{};
    record.ToImage(image);
    images.emplace_back(image.begin(), image.end());
  }
  return images;
}

struct ListKind {
  const char* block;
  std::span<const NamedField> fields;
  const char* many;  // "conditions"
  std::vector<Image> (*load)(QORProfile&, std::uint32_t, std::int16_t, int&);
  std::int16_t (QORProfile::*count)(std::uint32_t);
};

// In the order of kListKinds.
const ListKind kKinds[kListKinds] = {
    {format::kContactBlock, fields::kContact, "contacts",
     &LoadList<QORProfPhoneNumbers, phoneNumberLoadType>, &QORProfile::GetNumPhoneNumbers},
    {format::kConditionBlock, fields::kCondition, "conditions",
     &LoadList<QORProfConditionHistory, conditionLoadType>, &QORProfile::GetNumConditions},
    {format::kDrugAllergyBlock, fields::kDrugAllergy, "drug allergies",
     &LoadList<QORProfDrugAllergy, drugAllergyLoadType>, &QORProfile::GetNumDrugAllergies},
    {format::kMedicationBlock, fields::kMedication, "medications",
     &LoadList<QORProfMedication, medicationLoadType>, &QORProfile::GetNumMedication},
    {format::kVaccinationBlock, fields::kVaccination, "vaccinations",
     &LoadList<QORProfVaccination, vaccinationLoadType>, &QORProfile::GetNumVaccinations},
};

std::string_view TextAt(const Image& image, format::Field field) {
  const auto* text = reinterpret_cast<const char*>(image.data() + field.offset);
  return {text, strnlen(text, field.width)};
}

std::uint32_t U32At(const Image& image, format::Field field) {
  const std::uint8_t* p = image.data() + field.offset;
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::int16_t I16At(const Image& image, format::Field field) {
  const std::uint8_t* p = image.data() + field.offset;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

bool SameValue(const NamedField& f, const Image& a, const Image& b) {
  if (f.type == NamedField::kText) return TextAt(a, f.field) == TextAt(b, f.field);
  return std::equal(a.begin() + static_cast<std::ptrdiff_t>(f.field.offset),
                    a.begin() + static_cast<std::ptrdiff_t>(f.field.End()),
                    b.begin() + static_cast<std::ptrdiff_t>(f.field.offset));
}

// A numeric date as a calendar date ("1995-10-20"), "no date" for 0.
std::string ShownDate(std::uint32_t stored) {
  const auto date = static_cast<std::int32_t>(stored);
  if (date == 0) return "no date";
  char month[Convert::kPartTextSize], day[Convert::kPartTextSize], year[Convert::kPartTextSize];
  Convert().NumDateToString(month, day, year, date);
  const int y = 1900 + std::atoi(year);
  const int m = std::atoi(month);
  const int d = std::atoi(day);
  const std::chrono::year_month_day ymd{std::chrono::year(y),
                                        std::chrono::month(static_cast<unsigned>(m)),
                                        std::chrono::day(static_cast<unsigned>(d))};
  if (m < 1 || d < 1 || y < 1 || y > 9999 || !ymd.ok())
    return "not a date (stored " + std::to_string(stored) + ")";
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
  return text;
}

// A value as every shown text of the source: a text in quotes with what
// cannot be seen written out, a date as a calendar date, a flag and a
// contact kind in words.
std::string ShownValue(const NamedField& f, const Image& image) {
  switch (f.type) {
    case NamedField::kText:
      return QuotedSourceText(Windows1252ToUtf8()(std::string(TextAt(image, f.field))));
    case NamedField::kDate: return ShownDate(U32At(image, f.field));
    case NamedField::kFlag: {
      const std::int16_t flag = I16At(image, f.field);
      return flag == 0 ? "no" : flag == 1 ? "yes" : "yes (stored " + std::to_string(flag) + ")";
    }
    case NamedField::kKind:
      switch (I16At(image, f.field)) {
        case eMedicalPractioner: return "medical practitioner";
        case eEmergencyContact: return "emergency contact";
        case eInsuranceInfo: return "insurance";
        case ePersonalProfile: return "personal profile";
        default: return "unknown kind " + std::to_string(I16At(image, f.field));
      }
  }
  return {};
}

// The field's name as qordump shows it: the member's name without "m_".
std::string FieldLabel(const NamedField& f) {
  return std::strncmp(f.name, "m_", 2) == 0 ? f.name + 2 : f.name;
}

// The text a list is sorted by: the name, or for an insurance contact the
// insurance company.
std::string_view KeyOf(int kind, const Image& image) {
  if (kind == 0 && I16At(image, format::contact_base::kType) == format::contact::kInsuranceKind) {
    return TextAt(image, format::contact::kInsuranceCo);
  }
  const format::List* lists[kListKinds] = {&format::kContacts, &format::kConditions,
                                           &format::kDrugAllergies, &format::kMedications,
                                           &format::kVaccinations};
  return TextAt(image, lists[kind]->key);
}

void CompareFields(std::span<const NamedField> fieldList, const std::string& where,
                   const Image& converted, const Image& stored, std::vector<std::string>& out) {
  for (const NamedField& f : fieldList) {
    if (SameValue(f, converted, stored)) continue;
    out.push_back(where + ", field " + FieldLabel(f) + ": converting gives " +
                  ShownValue(f, converted) + ", the store holds " + ShownValue(f, stored));
  }
}

bool SameRecord(std::span<const NamedField> fieldList, const Image& a, const Image& b) {
  return std::all_of(fieldList.begin(), fieldList.end(),
                     [&](const NamedField& f) { return SameValue(f, a, b); });
}

// Pairs of records of two lists (converted index, stored index) to compare
// field by field. The records that agree whole, in the longest run in the
// same order, are paired first; between two of them, as many records on
// each side are paired in turn, and otherwise those with the same key in
// order. So one record more or less in the store is named alone, and a
// record changed in place is compared with what it was.
std::vector<std::pair<std::size_t, std::size_t>> Pairs(int kind, const std::vector<Image>& a,
                                                       const std::vector<Image>& b) {
  const std::span<const NamedField> fieldList = kKinds[kind].fields;
  const std::size_t n = a.size(), m = b.size();
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  // Lists that agree record by record, as most do, need no search.
  std::size_t same = 0;
  while (same < n && same < m && SameRecord(fieldList, a[same], b[same])) ++same;
  if (same == n && same == m) {
    for (std::size_t i = 0; i < n; ++i) pairs.emplace_back(i, i);
    return pairs;
  }
  std::vector<std::vector<unsigned>> longest(n + 1, std::vector<unsigned>(m + 1, 0));
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      longest[i][j] = SameRecord(fieldList, a[i], b[j])
                          ? longest[i + 1][j + 1] + 1
                          : std::max(longest[i + 1][j], longest[i][j + 1]);
    }
  }
  // The records between the last pair and (i, j).
  std::size_t fromA = 0, fromB = 0;
  auto pairGap = [&](std::size_t toA, std::size_t toB) {
    if (toA - fromA == toB - fromB) {
      for (std::size_t k = 0; fromA + k < toA; ++k) pairs.emplace_back(fromA + k, fromB + k);
      return;
    }
    std::vector<bool> taken(toB - fromB, false);
    for (std::size_t i = fromA; i < toA; ++i) {
      for (std::size_t j = fromB; j < toB; ++j) {
        if (!taken[j - fromB] && KeyOf(kind, a[i]) == KeyOf(kind, b[j])) {
          taken[j - fromB] = true;
          pairs.emplace_back(i, j);
          break;
        }
      }
    }
  };
  for (std::size_t i = 0, j = 0; i < n && j < m;) {
    if (SameRecord(fieldList, a[i], b[j]) && longest[i][j] == longest[i + 1][j + 1] + 1) {
      pairGap(i, j);
      pairs.emplace_back(i, j);
      fromA = ++i;
      fromB = ++j;
    } else if (longest[i + 1][j] >= longest[i][j + 1]) {
      ++i;
    } else {
      ++j;
    }
  }
  pairGap(n, m);
  // Records left over in different gaps (a list of several records of the
  // same name, one of them changed, can align so) are paired by their key in
  // order across the whole list, so that a changed record is still compared
  // field by field rather than named as one missing and one more.
  std::vector<bool> pairedA(n, false), pairedB(m, false);
  for (const auto& [i, j] : pairs) pairedA[i] = pairedB[j] = true;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < m && !pairedA[i]; ++j) {
      if (!pairedB[j] && KeyOf(kind, a[i]) == KeyOf(kind, b[j])) {
        pairedA[i] = pairedB[j] = true;
        pairs.emplace_back(i, j);
      }
    }
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

}  // namespace

int ListOfBlock(const char* block) {
  for (int k = 0; k < kListKinds; ++k) {
    if (std::strcmp(kKinds[k].block, block) == 0) return k;
  }
  return -1;
}

PersonRecords ReadPersonRecords(QORProfile& profile, std::uint32_t id) {
  PersonRecords records;
  QORProfPersonalInfo personal;
  if (personal.Load(id, 0, &profile)) {
    personalInfoLoadType image{};
    personal.ToImage(image);
    records.personal.emplace(image.begin(), image.end());
  }
  // Without counts the person's lists are empty (the store would show the
  // counts of the person read before).
  if (!profile.HasCounts(id)) return records;
  for (int k = 0; k < kListKinds; ++k) {
    const ListKind& kind = kKinds[k];
    records.lists[k] = kind.load(profile, id, (profile.*kind.count)(id), records.unreadable[k]);
  }
  return records;
}

std::vector<std::string> PersonDifferences(const std::string& person,
                                           const PersonRecords& converted,
                                           const PersonRecords& stored) {
  std::vector<std::string> out;
  if (converted.personal && !stored.personal) {
    out.push_back(person + ", personal record: not in the store");
  } else if (converted.personal && stored.personal) {
    CompareFields(fields::kPersonal, person + ", personal record", *converted.personal,
                  *stored.personal, out);
  }
  for (int k = 0; k < kListKinds; ++k) {
    const std::vector<Image>& a = converted.lists[k];
    const std::vector<Image>& b = stored.lists[k];
    const std::string kind = person + ", " + kKinds[k].many;
    auto rowOf = [&](std::size_t i) {
      return i < converted.rows[k].size() ? converted.rows[k][i]
                                          : "record " + std::to_string(i + 1);
    };
    std::vector<bool> paired(a.size(), false), pairedStored(b.size(), false);
    for (const auto& [i, j] : Pairs(k, a, b)) {
      paired[i] = pairedStored[j] = true;
      CompareFields(kKinds[k].fields, kind + ", " + rowOf(i), a[i], b[j], out);
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!paired[i]) out.push_back(kind + ", " + rowOf(i) + ": not in the store");
    }
    for (std::size_t j = 0; j < b.size(); ++j) {
      if (pairedStored[j]) continue;
      out.push_back(kind + ": the store holds " +
                    QuotedSourceText(Windows1252ToUtf8()(std::string(KeyOf(k, b[j])))) +
                    " (record " + std::to_string(j + 1) + " of its " + std::to_string(b.size()) +
                    "), which converting does not give");
    }
    if (stored.unreadable[k] > 0) {
      out.push_back(kind + ": the store counts " + std::to_string(stored.unreadable[k]) +
                    (stored.unreadable[k] == 1 ? " record" : " records") +
                    " more than its list holds");
    }
  }
  return out;
}

}  // namespace telvane::convert
