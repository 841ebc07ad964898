// The personal and contact records and the short form of a comment.
#include <cassert>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/local_time.h"
#include "platform/number_text.h"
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

namespace format = telvane::store::format;
namespace base = telvane::store::format::contact_base;
namespace personal = telvane::store::format::personal;
namespace contact = telvane::store::format::contact;

// The members hold exactly the stored fields.
static_assert(sizeof QORProfPhoneNumber::m_Type == base::kType.width);
// A change to an array size in the class, or to a width in the layout, that is not made on both
// sides stops the build here, before a record of the wrong shape can be written.
static_assert(sizeof QORProfPhoneNumber::m_WorkPhone == base::kWorkPhone.width);
static_assert(sizeof QORProfPhoneNumber::m_OtherPhone == base::kOtherPhone.width);
static_assert(sizeof QORProfPhoneNumber::m_FirstName == base::kFirstName.width);
static_assert(sizeof QORProfPhoneNumber::m_LastName == base::kLastName.width);
static_assert(sizeof QORProfPhoneNumber::m_StreetAddr == base::kStreetAddr.width);
static_assert(sizeof QORProfPhoneNumber::m_City == base::kCity.width);
static_assert(sizeof QORProfPhoneNumber::m_State == base::kState.width);
static_assert(sizeof QORProfPhoneNumber::m_ZipCode == base::kZipCode.width);
static_assert(sizeof QORProfPersonalInfo::m_SSN == personal::kSSN.width);
static_assert(sizeof QORProfPersonalInfo::m_Gender == personal::kGender.width);
static_assert(sizeof QORProfPersonalInfo::m_MedicareID == personal::kMedicareID.width);
static_assert(sizeof QORProfPersonalInfo::m_BirthdateMonth == personal::kBirthdateMonth.width);
static_assert(sizeof QORProfPersonalInfo::m_BirthdateDay == personal::kBirthdateDay.width);
static_assert(sizeof QORProfPersonalInfo::m_BirthdateYear == personal::kBirthdateYear.width);
static_assert(sizeof QORProfPersonalInfo::m_Pregnant == personal::kPregnant.width);
static_assert(sizeof QORProfPersonalInfo::m_Breastfeeding == personal::kBreastfeeding.width);
static_assert(sizeof QORProfPhoneNumbers::m_ClinicName == contact::kClinicName.width);
static_assert(sizeof QORProfPhoneNumbers::m_PracticeType == contact::kPracticeType.width);
static_assert(sizeof QORProfPhoneNumbers::m_Relationship == contact::kRelationship.width);
// The short comments have no line here: ToImage leaves them out, and they are rebuilt from the
// full comments.
static_assert(sizeof QORProfPhoneNumbers::m_Comment1 == contact::kComment1.width);
static_assert(sizeof QORProfPhoneNumbers::m_Comment2 == contact::kComment2.width);
static_assert(sizeof QORProfPhoneNumbers::m_InsuranceCo == contact::kInsuranceCo.width);
static_assert(sizeof QORProfPhoneNumbers::m_InsuranceType == contact::kInsuranceType.width);
static_assert(sizeof QORProfPhoneNumbers::m_PolicyNumber == contact::kPolicyNumber.width);
// QORProfPhoneNumbers::Store compares m_Type with the layout's constant to choose its key field,
// so the enumerator and the constant must keep the same value.
static_assert(eInsuranceInfo == contact::kInsuranceKind);

namespace {

// The number a text member begins with, held to the 32-bit range; 0 without
// digits.
long long ReadDecimal(const char* member, std::size_t width) {
  // The copy ends at the text's length within the member's width, which gives the conversion a
  // NUL-terminated string of its own.
  const std::string text(member, telvane::store::TextLength(member, width));
  return telvane::platform::ClampedDecimalOrZero(text.c_str());
}

// Looks at the first character alone: "Yes", "y" and "Yellow" give 1, while null, an empty text
// and " yes" with its leading space give 0.
std::int16_t IsYes(const char* text) {
  return text != nullptr && (text[0] == 'Y' || text[0] == 'y') ? 1 : 0;
}

// The contact base's texts, in the personal and contact images alike.
void BaseToImage(const QORProfPhoneNumber& r, std::uint8_t* image) {
  // m_Type is not among these. The contact record's ToImage writes it separately and the personal
  // record's does not, so a loaded personal record keeps the type its object already had.
  PutText(image, base::kWorkPhone, r.m_WorkPhone);
  PutText(image, base::kOtherPhone, r.m_OtherPhone);
  PutText(image, base::kFirstName, r.m_FirstName);
  PutText(image, base::kLastName, r.m_LastName);
  PutText(image, base::kStreetAddr, r.m_StreetAddr);
  PutText(image, base::kCity, r.m_City);
  PutText(image, base::kState, r.m_State);
  PutText(image, base::kZipCode, r.m_ZipCode);
}

// Reads back the same eight fields that BaseToImage writes. A field added to one of the two must
// be added to the other, or it is lost between Store and Load.
void BaseFromImage(const std::uint8_t* image, QORProfPhoneNumber& r) {
  GetText(r.m_WorkPhone, image, base::kWorkPhone);
  GetText(r.m_OtherPhone, image, base::kOtherPhone);
  GetText(r.m_FirstName, image, base::kFirstName);
  GetText(r.m_LastName, image, base::kLastName);
  GetText(r.m_StreetAddr, image, base::kStreetAddr);
  GetText(r.m_City, image, base::kCity);
  GetText(r.m_State, image, base::kState);
  GetText(r.m_ZipCode, image, base::kZipCode);
}

}  // namespace

// Makes a text of at most 255 characters in a buffer that must have room for 256 bytes. A comment
// of 255 characters is copied whole; one of 300 becomes its first 252 characters and three dots,
// which with the NUL fill the 256 bytes exactly.
void SetShortComment(char* outComment, const char* inComment) {
  assert(outComment != nullptr);
  if (outComment == nullptr) return;
  constexpr std::size_t kRoom = 256;
  // The count stops at 256, so a longer input is not read past that point, and a length of 256
  // means that the text and its NUL do not fit.
  const std::size_t length = inComment == nullptr ? 0 : strnlen(inComment, kRoom);
  // Clearing the whole room supplies the NUL behind a text that fits, since the copy below brings
  // none, and leaves nothing of an earlier, longer comment.
  std::memset(outComment, 0, kRoom);
  if (length < kRoom) {
    std::memcpy(outComment, inComment, length);
  } else {
    std::memcpy(outComment, inComment, 252);
    std::memcpy(outComment + 252, "...", 4);  // and the NUL that ends the field
  }
}

// ---------------------------------------------------------------- QORProfPhoneNumber

QORProfPhoneNumber::QORProfPhoneNumber() : m_Type(eMedicalPractioner) {
  // An unset text is a single space, not an empty string, and goes into the image that way.
  CopyText(m_WorkPhone, " ");
  CopyText(m_OtherPhone, " ");
  CopyText(m_FirstName, " ");
  CopyText(m_LastName, " ");
  CopyText(m_StreetAddr, " ");
  CopyText(m_City, " ");
  CopyText(m_State, " ");
  CopyText(m_ZipCode, " ");
}

// The setters change the object alone; a value reaches the profile when Store of the derived
// record builds its image.
void QORProfPhoneNumber::SetWorkPhone(const char* in_WorkPhone) {
  CopyText(m_WorkPhone, in_WorkPhone);
}
void QORProfPhoneNumber::SetOtherPhone(const char* in_OtherPhone) {
  CopyText(m_OtherPhone, in_OtherPhone);
}
void QORProfPhoneNumber::SetFirstName(const char* in_FirstName) {
  CopyText(m_FirstName, in_FirstName);
}
void QORProfPhoneNumber::SetLastName(const char* in_LastName) { CopyText(m_LastName, in_LastName); }
void QORProfPhoneNumber::SetStreetAddr(const char* in_StreetAddr) {
  CopyText(m_StreetAddr, in_StreetAddr);
}
void QORProfPhoneNumber::SetCity(const char* in_City) { CopyText(m_City, in_City); }
void QORProfPhoneNumber::SetState(const char* in_State) { CopyText(m_State, in_State); }
void QORProfPhoneNumber::SetZipCode(const char* in_ZipCode) { CopyText(m_ZipCode, in_ZipCode); }

// ---------------------------------------------------------------- QORProfPersonalInfo

QORProfPersonalInfo::QORProfPersonalInfo() : m_Pregnant(0), m_Breastfeeding(0) {
  // With no digits in the birthdate, GetAge reads month, day and year as 0. The year then becomes
  // 2000 and the month -1, so an unset birthdate gives an age of 24 throughout 2024.
  CopyText(m_SSN, " ");
  CopyText(m_Gender, " ");
  CopyText(m_MedicareID, " ");
  CopyText(m_BirthdateMonth, " ");
  CopyText(m_BirthdateDay, " ");
  CopyText(m_BirthdateYear, " ");
}

void QORProfPersonalInfo::SetSSN(const char* in_SSN) { CopyText(m_SSN, in_SSN); }
void QORProfPersonalInfo::SetGender(const char* in_Gender) { CopyText(m_Gender, in_Gender); }
void QORProfPersonalInfo::SetMedicareID(const char* in_MedicareID) {
  CopyText(m_MedicareID, in_MedicareID);
}

// The three texts are kept as given, with no check that they form a date; GetAge turns them into
// numbers at each call. The month counts from 1 here, so June is "6".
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

// Takes today from the clock in local time. tm_year counts from 1900 and is corrected here, while
// tm_mon already counts from 0, as the other overload expects.
std::int16_t QORProfPersonalInfo::GetAge() const {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  telvane::platform::LocalTime(now, local);
  return GetAge(local.tm_year + 1900, local.tm_mon, local.tm_mday);
}

// Counts full years on the given day; todayMonth runs from 0 to 11 and todayDay from 1. For a
// birthdate of "6", "15", "1980", the call (2024, 5, 14) finds the same month but an earlier day
// and gives 43; (2024, 5, 15) gives 44.
std::int16_t QORProfPersonalInfo::GetAge(int todayYear, int todayMonth, int todayDay) const {
  // One is taken off to match todayMonth, which counts from 0. The numbers are held to the 32-bit
  // range, so this and the sums below cannot overflow a long long.
  const long long birthMonth = ReadDecimal(m_BirthdateMonth, sizeof m_BirthdateMonth) - 1;
  const long long birthDay = ReadDecimal(m_BirthdateDay, sizeof m_BirthdateDay);
  long long birthYear = ReadDecimal(m_BirthdateYear, sizeof m_BirthdateYear);
  // Short years are completed: "5" and "05" become 2005, "10" becomes 1910 and "85" becomes 1985.
  // From 100 on, the year is used as it stands.
  if (birthYear < 10) {
    birthYear += 2000;
  } else if (birthYear <= 99) {
    birthYear += 1900;
  }
  long long age = todayYear - birthYear;
  // The birthday has not come yet this year, so the year in progress does not count.
  if (todayMonth < birthMonth || (todayMonth == birthMonth && todayDay < birthDay)) --age;
  return static_cast<std::int16_t>(age);  // any stored text gives some 16-bit value
}

// Each member goes to the place its layout entry names, so the order of the members in the class
// has no bearing on the stored record. FromImage must read the same fields.
void QORProfPersonalInfo::ToImage(personalInfoLoadType& image) const {
  image.fill(0);  // the two reserved bytes stay zero
  BaseToImage(*this, image.data());
  PutText(image.data(), personal::kSSN, m_SSN);
  PutText(image.data(), personal::kGender, m_Gender);
  PutText(image.data(), personal::kMedicareID, m_MedicareID);
  PutText(image.data(), personal::kBirthdateMonth, m_BirthdateMonth);
  PutText(image.data(), personal::kBirthdateDay, m_BirthdateDay);
  PutText(image.data(), personal::kBirthdateYear, m_BirthdateYear);
  PutI16(image.data(), personal::kPregnant, m_Pregnant);
  PutI16(image.data(), personal::kBreastfeeding, m_Breastfeeding);
}

void QORProfPersonalInfo::FromImage(const personalInfoLoadType& image) {
  BaseFromImage(image.data(), *this);
  GetText(m_SSN, image.data(), personal::kSSN);
  GetText(m_Gender, image.data(), personal::kGender);
  GetText(m_MedicareID, image.data(), personal::kMedicareID);
  GetText(m_BirthdateMonth, image.data(), personal::kBirthdateMonth);
  GetText(m_BirthdateDay, image.data(), personal::kBirthdateDay);
  GetText(m_BirthdateYear, image.data(), personal::kBirthdateYear);
  // Both flags are taken as stored and not passed through IsYes, which works on text.
  m_Pregnant = GetI16(image.data(), personal::kPregnant);
  m_Breastfeeding = GetI16(image.data(), personal::kBreastfeeding);
}

std::uint16_t QORProfPersonalInfo::Store(std::uint32_t ID, QORProfile* Profile) {
  // Needs no initial value, because ToImage fills the whole image before it sets a field.
  personalInfoLoadType image;
  ToImage(image);
  // The personal record is a single block, not an entry of a list, so no key field is passed. The
  // 0 returned below is a constant and does not reflect the outcome of this call.
  ListRules::StoreSingle(format::kPersonalBlock, ID, Profile, image.data(), image.size());
  return 0;
}

// The record is read into a local image first, so the object keeps its old values when False is
// returned.
TBoolean QORProfPersonalInfo::Load(std::uint32_t ID, std::uint16_t Index, QORProfile* Profile) {
  personalInfoLoadType image{};
  if (!ListRules::LoadSingle(format::kPersonalBlock, ID, Index, Profile, image.data(),
                             image.size())) {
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
  // The comments go through their setters, unlike the other texts, so that the short forms are
  // filled as well.
  SetComment1(" ");
  SetComment2(" ");
}

void QORProfPhoneNumbers::SetClinicName(const char* in_ClinicName) {
  CopyText(m_ClinicName, in_ClinicName);
}
void QORProfPhoneNumbers::SetPracticeType(const char* in_PracticeType) {
  CopyText(m_PracticeType, in_PracticeType);
}
void QORProfPhoneNumbers::SetRelationship(const char* in_Relationship) {
  CopyText(m_Relationship, in_Relationship);
}
void QORProfPhoneNumbers::SetInsuranceCo(const char* in_InsuranceCo) {
  CopyText(m_InsuranceCo, in_InsuranceCo);
}
void QORProfPhoneNumbers::SetInsuranceType(const char* in_InsuranceType) {
  CopyText(m_InsuranceType, in_InsuranceType);
}
void QORProfPhoneNumbers::SetPolicyNumber(const char* in_PolicyNumber) {
  CopyText(m_PolicyNumber, in_PolicyNumber);
}

// Any change to m_Comment1 should come through here, because the short form is a separate copy
// that would otherwise still show the old text.
void QORProfPhoneNumbers::SetComment1(const char* in_Comment1) {
  CopyText(m_Comment1, in_Comment1);
  SetShortComment(m_ShortComment1, m_Comment1);  // of what is kept, as Load makes it
}

void QORProfPhoneNumbers::SetComment2(const char* in_Comment2) {
  CopyText(m_Comment2, in_Comment2);
  SetShortComment(m_ShortComment2, m_Comment2);
}

void QORProfPhoneNumbers::ToImage(phoneNumberLoadType& image) const {
  // Bytes that no field covers are stored as zero, and Store can hand over an image it has not
  // initialised.
  image.fill(0);
  PutI16(image.data(), base::kType, m_Type);
  BaseToImage(*this, image.data());
  PutText(image.data(), contact::kClinicName, m_ClinicName);
  PutText(image.data(), contact::kPracticeType, m_PracticeType);
  PutText(image.data(), contact::kRelationship, m_Relationship);
  PutText(image.data(), contact::kComment1, m_Comment1);
  PutText(image.data(), contact::kComment2, m_Comment2);
  PutText(image.data(), contact::kInsuranceCo, m_InsuranceCo);
  PutText(image.data(), contact::kInsuranceType, m_InsuranceType);
  PutText(image.data(), contact::kPolicyNumber, m_PolicyNumber);
}

void QORProfPhoneNumbers::FromImage(const phoneNumberLoadType& image) {
  // The stored number is cast without a check against the enumerators, so code that switches on
  // m_Type should allow for a value outside them.
  m_Type = static_cast<ePhoneNumberType>(GetI16(image.data(), base::kType));
  BaseFromImage(image.data(), *this);
  GetText(m_ClinicName, image.data(), contact::kClinicName);
  GetText(m_PracticeType, image.data(), contact::kPracticeType);
  GetText(m_Relationship, image.data(), contact::kRelationship);
  // The comments pass through a buffer so that their setters rebuild the short forms, which the
  // image does not hold. One buffer serves both in turn.
  char comment[sizeof m_Comment1];
  GetText(comment, image.data(), contact::kComment1);
  SetComment1(comment);
  GetText(comment, image.data(), contact::kComment2);
  SetComment2(comment);
  GetText(m_InsuranceCo, image.data(), contact::kInsuranceCo);
  GetText(m_InsuranceType, image.data(), contact::kInsuranceType);
  GetText(m_PolicyNumber, image.data(), contact::kPolicyNumber);
}

std::uint16_t QORProfPhoneNumbers::Store(std::uint32_t ID, QORProfile* Profile) {
  phoneNumberLoadType image;
  ToImage(image);
  // Each contact compares on the field its own kind selects, in every stored record.
  const KeyField key =
      m_Type == contact::kInsuranceKind ? contact::kInsuranceCo : format::kContacts.key;
  // A negative result means failure and becomes 0; zero and above become 1. This differs from the
  // personal record's Store, which returns 0 in every case.
  return ListRules::Store(telvane::store::kContactList, ID, Profile, image.data(), key) < 0 ? 0 : 1;
}

TBoolean QORProfPhoneNumbers::Load(std::uint32_t ID, std::uint16_t Index, QORProfile* Profile) {
  phoneNumberLoadType image{};
  if (!ListRules::Load(telvane::store::kContactList, ID, Index, Profile, image.data()))
    return False;
  // Reached after a successful read alone, so a failed Load leaves the contact as it was.
  FromImage(image);
  return True;
}

// The entry is chosen by ID and Index; the fields of this object play no part and stay unchanged.
TBoolean QORProfPhoneNumbers::Delete(std::uint32_t ID, std::uint16_t Index, QORProfile* Profile) {
  return ListRules::Delete(telvane::store::kContactList, ID, Index, Profile) ? True : False;
}
