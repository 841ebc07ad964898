// The personal and contact records and the short form of a comment.
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "store/layout.h"
#include "store/list_rules.h"
#include "store/ppstore.h"

using telvane::store::CopyText;
using telvane::store::GetI16;
using telvane::store::GetText;
using telvane::store::KeyField;
using telvane::store::ListRules;
using telvane::store::PutI16;
using telvane::store::PutText;

namespace {

constexpr const char* kPersonalBlock = "Personal";

// A decimal number as the C library reads it (leading white space, optional
// sign, the digits up to the first other character, 0 without digits), held
// to the 32-bit range.
long long ReadDecimal(const char* member, std::size_t width) {
  const std::string text(member, telvane::store::TextLength(member, width));
  errno = 0;
  long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value > INT_MAX) value = INT_MAX;
  if (value < INT_MIN) value = INT_MIN;
  return value;
}

std::int16_t IsYes(const char* text) {
  return text != nullptr && (text[0] == 'Y' || text[0] == 'y') ? 1 : 0;
}

// The contact base fields, at offsets 2 to 153 of the personal and contact images.
void BaseToImage(const QORProfPhoneNumber& r, std::uint8_t* image) {
  PutText(image, 2, r.m_WorkPhone);
  PutText(image, 23, r.m_OtherPhone);
  PutText(image, 44, r.m_FirstName);
  PutText(image, 70, r.m_LastName);
  PutText(image, 96, r.m_StreetAddr);
  PutText(image, 122, r.m_City);
  PutText(image, 138, r.m_State);
  PutText(image, 141, r.m_ZipCode);
}

void BaseFromImage(const std::uint8_t* image, QORProfPhoneNumber& r) {
  GetText(r.m_WorkPhone, image, 2);
  GetText(r.m_OtherPhone, image, 23);
  GetText(r.m_FirstName, image, 44);
  GetText(r.m_LastName, image, 70);
  GetText(r.m_StreetAddr, image, 96);
  GetText(r.m_City, image, 122);
  GetText(r.m_State, image, 138);
  GetText(r.m_ZipCode, image, 141);
}

}  // namespace

void SetShortComment(char* outComment, const char* inComment) {
  assert(outComment != nullptr);
  if (outComment == nullptr) return;
  constexpr std::size_t kRoom = 256;
  const std::size_t length = inComment == nullptr ? 0 : strnlen(inComment, kRoom);
  std::memset(outComment, 0, kRoom);
  if (length < kRoom) {
    std::memcpy(outComment, inComment, length);
  } else {
    std::memcpy(outComment, inComment, 252);
    std::memcpy(outComment + 252, "...", 3);
  }
}

// ---------------------------------------------------------------- QORProfPhoneNumber

QORProfPhoneNumber::QORProfPhoneNumber() : m_Type(eMedicalPractioner) {
  CopyText(m_WorkPhone, " ");
  CopyText(m_OtherPhone, " ");
  CopyText(m_FirstName, " ");
  CopyText(m_LastName, " ");
  CopyText(m_StreetAddr, " ");
  CopyText(m_City, " ");
  CopyText(m_State, " ");
  CopyText(m_ZipCode, " ");
}

void QORProfPhoneNumber::SetWorkPhone(const char* in_WorkPhone) { CopyText(m_WorkPhone, in_WorkPhone); }
void QORProfPhoneNumber::SetOtherPhone(const char* in_OtherPhone) { CopyText(m_OtherPhone, in_OtherPhone); }
void QORProfPhoneNumber::SetFirstName(const char* in_FirstName) { CopyText(m_FirstName, in_FirstName); }
void QORProfPhoneNumber::SetLastName(const char* in_LastName) { CopyText(m_LastName, in_LastName); }
void QORProfPhoneNumber::SetStreetAddr(const char* in_StreetAddr) { CopyText(m_StreetAddr, in_StreetAddr); }
void QORProfPhoneNumber::SetCity(const char* in_City) { CopyText(m_City, in_City); }
void QORProfPhoneNumber::SetState(const char* in_State) { CopyText(m_State, in_State); }
void QORProfPhoneNumber::SetZipCode(const char* in_ZipCode) { CopyText(m_ZipCode, in_ZipCode); }

// ---------------------------------------------------------------- QORProfPersonalInfo

QORProfPersonalInfo::QORProfPersonalInfo() : m_Pregnant(0), m_Breastfeeding(0) {
  CopyText(m_SSN, " ");
  CopyText(m_Gender, " ");
  CopyText(m_MedicareID, " ");
  CopyText(m_BirthdateMonth, " ");
  CopyText(m_BirthdateDay, " ");
  CopyText(m_BirthdateYear, " ");
}

void QORProfPersonalInfo::SetSSN(const char* in_SSN) { CopyText(m_SSN, in_SSN); }
void QORProfPersonalInfo::SetGender(const char* in_Gender) { CopyText(m_Gender, in_Gender); }
void QORProfPersonalInfo::SetMedicareID(const char* in_MedicareID) { CopyText(m_MedicareID, in_MedicareID); }

void QORProfPersonalInfo::SetBirthdate(const char* in_BirthdateMonth, const char* in_BirthdateDay,
                                       const char* in_BirthdateYear) {
  CopyText(m_BirthdateMonth, in_BirthdateMonth);
  CopyText(m_BirthdateDay, in_BirthdateDay);
  CopyText(m_BirthdateYear, in_BirthdateYear);
}

void QORProfPersonalInfo::SetPregnant(const char* in_Pregnant) { m_Pregnant = IsYes(in_Pregnant); }
void QORProfPersonalInfo::SetBreastfeeding(const char* in_Breastfeeding) {
  m_Breastfeeding = IsYes(in_Breastfeeding);
}

std::int16_t QORProfPersonalInfo::GetAge() const {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return GetAge(local.tm_year + 1900, local.tm_mon, local.tm_mday);
}

std::int16_t QORProfPersonalInfo::GetAge(int todayYear, int todayMonth, int todayDay) const {
  const long long birthMonth = ReadDecimal(m_BirthdateMonth, sizeof m_BirthdateMonth) - 1;
  const long long birthDay = ReadDecimal(m_BirthdateDay, sizeof m_BirthdateDay);
  long long birthYear = ReadDecimal(m_BirthdateYear, sizeof m_BirthdateYear);
  if (birthYear < 10) {
    birthYear += 2000;
  } else if (birthYear <= 99) {
    birthYear += 1900;
  }
  long long age = todayYear - birthYear;
  if (todayMonth < birthMonth || (todayMonth == birthMonth && todayDay < birthDay)) --age;
  return static_cast<std::int16_t>(age);  // any stored text gives some 16-bit value
}

void QORProfPersonalInfo::ToImage(personalInfoLoadType& image) const {
  image.fill(0);  // the two reserved bytes stay zero
  BaseToImage(*this, image.data());
  PutText(image.data(), 154, m_SSN);
  PutText(image.data(), 166, m_Gender);
  PutText(image.data(), 168, m_MedicareID);
  PutText(image.data(), 232, m_BirthdateMonth);
  PutText(image.data(), 264, m_BirthdateDay);
  PutText(image.data(), 296, m_BirthdateYear);
  PutI16(image.data(), 328, m_Pregnant);
  PutI16(image.data(), 330, m_Breastfeeding);
}

void QORProfPersonalInfo::FromImage(const personalInfoLoadType& image) {
  BaseFromImage(image.data(), *this);
  GetText(m_SSN, image.data(), 154);
  GetText(m_Gender, image.data(), 166);
  GetText(m_MedicareID, image.data(), 168);
  GetText(m_BirthdateMonth, image.data(), 232);
  GetText(m_BirthdateDay, image.data(), 264);
  GetText(m_BirthdateYear, image.data(), 296);
  m_Pregnant = GetI16(image.data(), 328);
  m_Breastfeeding = GetI16(image.data(), 330);
}

std::uint16_t QORProfPersonalInfo::Store(std::uint32_t ID, QORProfile* Profile) {
  personalInfoLoadType image;
  ToImage(image);
  ListRules::StoreSingle(kPersonalBlock, ID, Profile, image.data(), image.size());
  return 0;
}

TBoolean QORProfPersonalInfo::Load(std::uint32_t ID, std::uint16_t Index, QORProfile* Profile) {
  personalInfoLoadType image{};
  if (!ListRules::LoadSingle(kPersonalBlock, ID, Index, Profile, image.data(), image.size())) {
    return False;
  }
  FromImage(image);
  return True;
}

// ---------------------------------------------------------------- QORProfPhoneNumbers

QORProfPhoneNumbers::QORProfPhoneNumbers() {
  CopyText(m_ClinicName, " ");
  CopyText(m_PracticeType, " ");
  CopyText(m_Relationship, " ");
  CopyText(m_InsuranceCo, " ");
  CopyText(m_InsuranceType, " ");
  CopyText(m_PolicyNumber, " ");
  SetComment1(" ");
  SetComment2(" ");
}

void QORProfPhoneNumbers::SetClinicName(const char* in_ClinicName) { CopyText(m_ClinicName, in_ClinicName); }
void QORProfPhoneNumbers::SetPracticeType(const char* in_PracticeType) { CopyText(m_PracticeType, in_PracticeType); }
void QORProfPhoneNumbers::SetRelationship(const char* in_Relationship) { CopyText(m_Relationship, in_Relationship); }
void QORProfPhoneNumbers::SetInsuranceCo(const char* in_InsuranceCo) { CopyText(m_InsuranceCo, in_InsuranceCo); }
void QORProfPhoneNumbers::SetInsuranceType(const char* in_InsuranceType) { CopyText(m_InsuranceType, in_InsuranceType); }
void QORProfPhoneNumbers::SetPolicyNumber(const char* in_PolicyNumber) { CopyText(m_PolicyNumber, in_PolicyNumber); }

void QORProfPhoneNumbers::SetComment1(const char* in_Comment1) {
  CopyText(m_Comment1, in_Comment1);
  SetShortComment(m_ShortComment1, m_Comment1);  // of what is kept, as Load makes it
}

void QORProfPhoneNumbers::SetComment2(const char* in_Comment2) {
  CopyText(m_Comment2, in_Comment2);
  SetShortComment(m_ShortComment2, m_Comment2);
}

void QORProfPhoneNumbers::ToImage(phoneNumberLoadType& image) const {
  image.fill(0);
  PutI16(image.data(), 0, m_Type);
  BaseToImage(*this, image.data());
  PutText(image.data(), 154, m_ClinicName);
  PutText(image.data(), 282, m_PracticeType);
  PutText(image.data(), 346, m_Relationship);
  PutText(image.data(), 378, m_Comment1);
  PutText(image.data(), 634, m_Comment2);
  PutText(image.data(), 890, m_InsuranceCo);
  PutText(image.data(), 922, m_InsuranceType);
  PutText(image.data(), 1178, m_PolicyNumber);
}

void QORProfPhoneNumbers::FromImage(const phoneNumberLoadType& image) {
  m_Type = static_cast<ePhoneNumberType>(GetI16(image.data(), 0));
  BaseFromImage(image.data(), *this);
  GetText(m_ClinicName, image.data(), 154);
  GetText(m_PracticeType, image.data(), 282);
  GetText(m_Relationship, image.data(), 346);
  char comment[256];
  GetText(comment, image.data(), 378);
  SetComment1(comment);
  GetText(comment, image.data(), 634);
  SetComment2(comment);
  GetText(m_InsuranceCo, image.data(), 890);
  GetText(m_InsuranceType, image.data(), 922);
  GetText(m_PolicyNumber, image.data(), 1178);
}

std::uint16_t QORProfPhoneNumbers::Store(std::uint32_t ID, QORProfile* Profile) {
  phoneNumberLoadType image;
  ToImage(image);
  // Each contact compares on the field its own kind selects, in every stored record.
  const KeyField key = m_Type == eInsuranceInfo ? KeyField{890, sizeof m_InsuranceCo}
                                                : KeyField{44, sizeof m_FirstName};
  return ListRules::Store(telvane::store::kContactList, ID, Profile, image.data(), key) < 0 ? 0 : 1;
}

TBoolean QORProfPhoneNumbers::Load(std::uint32_t ID, std::uint16_t Index, QORProfile* Profile) {
  phoneNumberLoadType image{};
  if (!ListRules::Load(telvane::store::kContactList, ID, Index, Profile, image.data())) return False;
  FromImage(image);
  return True;
}

TBoolean QORProfPhoneNumbers::Delete(std::uint32_t ID, std::uint16_t Index, QORProfile* Profile) {
  return ListRules::Delete(telvane::store::kContactList, ID, Index, Profile) ? True : False;
}
