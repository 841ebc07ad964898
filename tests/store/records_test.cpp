// The personal and contact records: short comments, flags, age, the stored
// layouts and the order of the contact list.
#include <gtest/gtest.h>

#include <string>

#include "store/ppstore.h"
#include "tests/store/store_files.h"

namespace telvane::test {
namespace {

using RecordTest = StoreTest;

// The buffer holds 255 characters and the terminator, the longest result SetShortComment may
// write; a longer short form would overrun it.
std::string Short(const std::string& comment) {
  char out[256];
  SetShortComment(out, comment.c_str());
  return out;
}

// Text of 255 characters passes whole. One more and the last three places go to the stops, so 256
// characters become 252 plus "...", again 255 in all.
TEST(ShortCommentTest, CutsAbove255CharactersWithThreeFullStops) {
  const std::string s255(255, 'a');
  EXPECT_EQ(Short(s255), s255);
  EXPECT_EQ(Short(std::string(256, 'b')), std::string(252, 'b') + "...");
  EXPECT_EQ(Short(std::string(1000, 'c')).size(), 255u);
  EXPECT_EQ(Short(""), "");
}

// Only the first character counts, in either case, and leading blanks are not skipped: " y" leaves
// the flag at 0.
TEST(PersonalInfoTest, FlagsAreSetByALeadingY) {
  const std::pair<const char*, int> cases[] = {{"yes", 1}, {"Y", 1}, {"No", 0}, {"", 0}, {" y", 0}};
  for (const auto& [text, flag] : cases) {
    QORProfPersonalInfo p;
    p.SetPregnant(text);
    p.SetBreastfeeding(text);
    EXPECT_EQ(p.m_Pregnant, flag) << text;
    EXPECT_EQ(p.m_Breastfeeding, flag) << text;
  }
}

// Birth months are text counted from 1, while today's month is a number counted from 0, so "6"
// matches todayMonth0 5. The age is the difference of the years, less one while the birthday is
// still ahead: born 31 December 1999, a person is 27 - 1 = 26 on 30 December 2026.
TEST(PersonalInfoTest, AgeCountsWholeYears) {
  struct Case {
    const char *month, *day, *year;
    int todayYear, todayMonth0, todayDay;
    int age;
  };
  // In the last case the year is held at 2147483647. 2026 minus that is -2147481621, whose low 16
  // bits read as 2027.
  const Case cases[] = {
      {"6", "15", "5", 2026, 5, 15, 21},        // year 5 is 2005; on the birthday
      {"6", "15", "5", 2026, 5, 14, 20},        // the day before
      {"6", "15", "45", 2026, 6, 1, 81},        // 45 is 1945
      {"6", "15", "1945", 2026, 4, 30, 80},     // month before
      {"1", "1", "0", 2026, 0, 1, 26},          // 0 is 2000
      {" 12", "31x", "+99", 2026, 11, 30, 26},  // C library number reading: 1999
      {"", "", "", 2026, 0, 1, 26},             // no digits read as 0: year 2000, month -1
      // held to the 32-bit range, the age cut to 16 bits: no overflow
      {"1", "1", "99999999999999999999", 2026, 0, 1, 2027},
  };
  for (const Case& c : cases) {
    QORProfPersonalInfo p;
    p.SetBirthdate(c.month, c.day, c.year);
    EXPECT_EQ(p.GetAge(c.todayYear, c.todayMonth0, c.todayDay), static_cast<std::int16_t>(c.age))
        << c.month << "/" << c.day << "/" << c.year;
  }
  // Without arguments the age is taken from today's date. It grows every year, so only a lower
  // bound can be tested; 36 is reached on 1 January 2026.
  QORProfPersonalInfo now;
  now.SetBirthdate("1", "1", "1990");
  EXPECT_GE(now.GetAge(), 36);
}

// The fields lie back to back without padding: two reserved bytes, fourteen texts from offset 2 to
// 327, then the two flags at 328 and 330, which makes 332 bytes. Changing any width moves every
// later field and makes stored files unreadable.
TEST_F(RecordTest, PersonalRecordLayoutAndRoundTrip) {
  QORProfile store(path_.c_str());
  QORProfPersonalInfo fresh;
  fresh.Store(1, &store);
  auto image = ReadBlob(path_, "Personal", 1);
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->size(), 332u);
  EXPECT_EQ(U16At(*image, 0), 0u);  // reserved
  // These are the starts of the fourteen text fields. A text never set is stored as a single
  // blank, not as an empty string.
  for (std::size_t off : {2, 23, 44, 70, 96, 122, 138, 141, 154, 166, 168, 232, 264, 296}) {
    EXPECT_EQ(image->at(off), ' ') << off;
  }

  QORProfPersonalInfo p;
  p.SetType(ePersonalProfile);
  p.SetWorkPhone("555-0100");
  p.SetOtherPhone("555-0199");
  p.SetFirstName("Ann");
  p.SetLastName("Lee");
  p.SetStreetAddr("1 Main St");
  p.SetCity("Springfield");
  p.SetState("ILX");  // cut to 2
  p.SetZipCode("62701");
  p.SetSSN("123-45-6789");
  p.SetGender("F");
  p.SetMedicareID(std::string(100, 'M').c_str());  // cut to 63
  p.SetBirthdate("7", "4", "1976");
  p.SetPregnant("Y");
  p.SetBreastfeeding("n");
  EXPECT_EQ(p.Store(1, &store), 0);
  image = ReadBlob(path_, "Personal", 1);
  ASSERT_EQ(image->size(), 332u);
  struct Field {
    std::size_t offset, width;
    std::string text;
  };
  const Field fields[] = {{2, 21, "555-0100"},
                          {23, 21, "555-0199"},
                          {44, 26, "Ann"},
                          {70, 26, "Lee"},
                          {96, 26, "1 Main St"},
                          {122, 16, "Springfield"},
                          {138, 3, "IL"},
                          {141, 13, "62701"},
                          {154, 12, "123-45-6789"},
                          {166, 2, "F"},
                          {168, 64, std::string(63, 'M')},
                          {232, 32, "7"},
                          {264, 32, "4"},
                          {296, 32, "1976"}};
  // Comparing the text alone would miss leftover bytes behind the terminator, so the rest of each
  // field is checked for zeros too.
  for (const Field& f : fields) {
    EXPECT_EQ(TextAt(*image, f.offset, f.width), f.text) << f.offset;
    EXPECT_TRUE(ZeroBehindNul(*image, f.offset, f.width)) << f.offset;
  }
  EXPECT_EQ(U16At(*image, 0), 0u);  // the kind is not stored
  EXPECT_EQ(U16At(*image, 328), 1u);
  EXPECT_EQ(U16At(*image, 330), 0u);
  EXPECT_EQ(store.GetNumPhoneNumbers(1), 0);  // the personal record touches no count

  QORProfPersonalInfo loaded;
  // A kind other than the one saved above shows that loading leaves m_Type alone; the caller has
  // to set it.
  loaded.SetType(eEmergencyContact);
  EXPECT_EQ(store.GetPerson(1, &loaded), True);
  EXPECT_EQ(loaded.m_Type, eEmergencyContact);  // kept
  EXPECT_STREQ(loaded.m_City, "Springfield");
  EXPECT_STREQ(loaded.m_State, "IL");
  EXPECT_STREQ(loaded.m_BirthdateYear, "1976");
  EXPECT_EQ(loaded.m_Pregnant, 1);
  // A refused index leaves the object as it was. The same holds below for identifier 42, but there
  // the result is True, so GetPerson's result cannot tell a caller whether a person has a record.
  EXPECT_EQ(loaded.Load(1, 1, &store), False);  // one record only
  EXPECT_STREQ(loaded.m_City, "Springfield");
  EXPECT_EQ(store.GetPerson(42, &loaded), True);  // nothing found, still True
  EXPECT_STREQ(loaded.m_FirstName, "Ann");

  // Storing again replaces the record, and the blanks must load over "Ann" rather than count as
  // missing.
  fresh.Store(1, &store);
  loaded.Load(1, 0, &store);
  EXPECT_STREQ(loaded.m_FirstName, " ");
  EXPECT_STREQ(loaded.m_MedicareID, " ");
  EXPECT_EQ(loaded.m_Pregnant, 0);
}

QORProfPhoneNumbers Contact(ePhoneNumberType type, const char* first, const char* insurer) {
  QORProfPhoneNumbers c;
  c.SetType(type);
  c.SetFirstName(first);
  c.SetInsuranceCo(insurer);
  return c;
}

std::string Loaded(QORProfile& store, std::uint32_t id, std::uint16_t index) {
  QORProfPhoneNumbers c;
  if (c.Load(id, index, &store) == False) return "<none>";
  return std::string(c.m_FirstName) + "/" + c.m_InsuranceCo;
}

// The new contact's kind picks the field, insurer for insurance and first name for the other
// kinds, and the stored contacts' own kinds play no part. The comparison is by byte value, without
// the case folding of the person directory.
TEST_F(RecordTest, ContactsSortByTheFieldTheirOwnKindSelects) {
  QORProfile store(path_.c_str());
  QORProfPersonalInfo person = Person("Ann", "Lee");
  const std::uint32_t id = store.AddPerson(&person);
  // Each new contact compares its own key with the same field of every stored one.
  const QORProfPhoneNumbers added[] = {
      Contact(eMedicalPractioner, "Mia", "Zeta Mutual"),
      Contact(eInsuranceInfo, "Zed", "Acme"),   // "Acme" < "Zeta Mutual": first
      Contact(eEmergencyContact, "Bob", " "),   // "Bob" < "Zed": first
      Contact(eInsuranceInfo, "Al", "Bolt"),    // " " < "Bolt", "Acme" < "Bolt" < "Zeta"
      Contact(eMedicalPractioner, "mia", " "),  // lower case after every capital
  };
  for (QORProfPhoneNumbers c : added) EXPECT_EQ(c.Store(id, &store), 1);
  // The finished list is in order of neither first name nor insurer, so a search in it cannot rely
  // on sorting.
  const std::string expected[] = {"Bob/ ", "Zed/Acme", "Al/Bolt", "Mia/Zeta Mutual", "mia/ "};
  for (std::uint16_t i = 0; i < 5; ++i) EXPECT_EQ(Loaded(store, id, i), expected[i]) << i;
  EXPECT_EQ(Loaded(store, id, 5), "<none>");
  EXPECT_EQ(store.GetNumPhoneNumbers(id), 5);
}

// Unlike the personal record, a contact stores its kind, in the first two bytes. The table below
// leaves out offsets 70 to 153; the listed fields from 154 on are adjacent and end at 1434.
TEST_F(RecordTest, ContactLayoutAndCommentsRoundTrip) {
  QORProfile store(path_.c_str());
  QORProfPersonalInfo person = Person("Ann", "Lee");
  const std::uint32_t id = store.AddPerson(&person);
  QORProfPhoneNumbers c;
  c.SetType(eInsuranceInfo);
  c.SetWorkPhone("555-0100");
  c.SetFirstName("Ann");
  c.SetClinicName("North Clinic");
  c.SetPracticeType("GP");
  c.SetRelationship("Sister");
  // 255 characters are the most a 256-byte field can hold with its terminator, so this one must
  // come back unchanged.
  const std::string longComment(255, 'x');
  c.SetComment1(longComment.c_str());
  c.SetComment2(std::string(300, 'y').c_str());  // cut to 255, like its short form
  c.SetInsuranceCo("Acme");
  c.SetInsuranceType("Dental");
  c.SetPolicyNumber("P-77");
  c.Store(id, &store);
  const auto image = ReadBlob(path_, "PhoneNum", id);
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->size(), 1434u);
  EXPECT_EQ(U16At(*image, 0), 2u);
  struct Field {
    std::size_t offset, width;
    std::string text;
  };
  const Field fields[] = {{2, 21, "555-0100"},     {23, 21, " "},
                          {44, 26, "Ann"},         {154, 128, "North Clinic"},
                          {282, 64, "GP"},         {346, 32, "Sister"},
                          {378, 256, longComment}, {634, 256, std::string(255, 'y')},
                          {890, 32, "Acme"},       {922, 256, "Dental"},
                          {1178, 256, "P-77"}};
  for (const Field& f : fields) {
    EXPECT_EQ(TextAt(*image, f.offset, f.width), f.text) << f.offset;
    EXPECT_TRUE(ZeroBehindNul(*image, f.offset, f.width)) << f.offset;
  }

  QORProfPhoneNumbers loaded;
  ASSERT_EQ(loaded.Load(id, 0, &store), True);
  EXPECT_EQ(loaded.m_Type, eInsuranceInfo);
  // The stored record has no place for the short comments, so Load has to rebuild them from the
  // long ones.
  EXPECT_STREQ(loaded.m_ShortComment1, c.m_ShortComment1);
  EXPECT_STREQ(loaded.m_ShortComment2, c.m_ShortComment2);
  // The short form comes from the text already cut to 255, which needs no stops. Made from all 300
  // characters it would be 252 and "...", and would differ after loading.
  EXPECT_EQ(std::string(loaded.m_ShortComment2), std::string(255, 'y'));
  EXPECT_STREQ(loaded.GetLongComment1(), longComment.c_str());
  EXPECT_STREQ(loaded.m_PolicyNumber, "P-77");

  // With one contact stored, index 1 is out of range and must remove nothing, or the next call
  // would fail.
  EXPECT_EQ(loaded.Delete(id, 1, &store), False);
  EXPECT_EQ(loaded.Delete(id, 0, &store), True);
  EXPECT_EQ(store.GetNumPhoneNumbers(id), 0);
}

}  // namespace
}  // namespace telvane::test
