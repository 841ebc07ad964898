// The health history lists: order, Store results, Load and Delete at the
// count's edge, the stored layout of each kind, and full lists.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "store/ppstore.h"
#include "tests/store/store_files.h"

namespace telvane::test {
namespace {

// Fixture with one person in a new store, so each test starts with empty lists. The tests change a
// list through the record types and read it back two ways: with Load through store_, and with
// ReadBlob straight from the file while store_ is still open.
class HistoryTest : public StoreTest {
 protected:
  void SetUp() override {
    // Opened without holding changes, so a Store or Delete can be seen by ReadBlob with no Commit
    // in between.
    store_ = std::make_unique<QORProfile>(path_.c_str());
    QORProfPersonalInfo person = Person("Ann", "Lee");
    id_ = store_->AddPerson(&person);
  }

  // Passes on what Store returns, which for conditions is the index the record was put at. A 0
  // therefore means first place here, but it is also what a full list gives.
  std::uint16_t StoreCondition(const char* name, const char* comment = " ") {
    QORProfConditionHistory c;
    c.SetCondition(name);
    c.SetComment(comment);
    return c.Store(id_, store_.get());
  }

  // Walks the list by index until Load refuses one, so it relies on Load failing at the count and
  // does not ask the store for the length.
  std::vector<std::string> Conditions() {
    std::vector<std::string> names;
    QORProfConditionHistory c;
    for (std::uint16_t i = 0; c.Load(id_, i, store_.get()) == True; ++i)
      names.push_back(c.m_Condition);
    return names;
  }

  std::unique_ptr<QORProfile> store_;
  std::uint32_t id_ = 0;
};

// Names are compared by character code: Angina goes before Diabetes at 0, then Asthma goes between
// them at 1.
TEST_F(HistoryTest, ConditionsStandInOrderAndStoreReturnsTheirIndex) {
  EXPECT_EQ(StoreCondition("Diabetes"), 0);
  EXPECT_EQ(StoreCondition("Angina"), 0);
  EXPECT_EQ(StoreCondition("Asthma"), 1);
  EXPECT_EQ(Conditions(), (std::vector<std::string>{"Angina", "Asthma", "Diabetes"}));
  EXPECT_EQ(store_->GetNumConditions(id_), 3);
  EXPECT_EQ(StoreCondition("asthma"), 3);  // lower case after every capital
  EXPECT_EQ(StoreCondition("Angin"), 0);   // a prefix is lower

  QORProfConditionHistory c;
  // The five names are now Angin, Angina, Asthma, Diabetes, asthma, with indexes 0 to 4, so 5 is
  // the first index past the end.
  EXPECT_EQ(c.Delete(id_, 5, store_.get()), False);  // index == count
  EXPECT_EQ(c.Load(id_, 5, store_.get()), False);
  EXPECT_STREQ(c.m_Condition, " ");
  // Later records move up after a Delete, so index 0 is Angin the first time and Angina the
  // second, which leaves Asthma in front.
  EXPECT_EQ(c.Delete(id_, 0, store_.get()), True);
  EXPECT_EQ(c.Delete(id_, 0, store_.get()), True);
  EXPECT_EQ(store_->GetNumConditions(id_), 3);
  ASSERT_EQ(c.Load(id_, 0, store_.get()), True);
  EXPECT_STREQ(c.m_Condition, "Asthma");
  // The block shrinks with the list: three records of 332 bytes are 996, with no room left over
  // from the two deleted ones.
  EXPECT_EQ(ReadBlob(path_, "CondHist", id_)->size(), 3u * 332);
}

TEST_F(HistoryTest, EqualNamesAreAllKeptTheLaterFirst) {
  for (const char* comment : {"first", "second"}) {
    QORProfMedication m;
    m.SetDrugName("Aspirin");
    m.SetComment(comment);
    // The result is 1 both times although the second record lands at index 0, so for medications
    // it is not a position as it is for conditions.
    EXPECT_EQ(m.Store(id_, store_.get()), 1);
  }
  QORProfMedication m;
  ASSERT_EQ(m.Load(id_, 0, store_.get()), True);
  EXPECT_STREQ(m.GetLongComment(), "second");
  ASSERT_EQ(m.Load(id_, 1, store_.get()), True);
  EXPECT_STREQ(m.GetLongComment(), "first");
  EXPECT_EQ(store_->GetNumMedication(id_), 2);
}

TEST_F(HistoryTest, DeletingTheOnlyRecordLeavesAnEmptyBlock) {
  QORProfVaccination v;
  v.SetVaccination("Tetanus");
  v.Store(id_, store_.get());
  EXPECT_EQ(v.Delete(id_, 0, store_.get()), True);
  const auto block = ReadBlob(path_, "Vacc", id_);
  // Tells an empty block from a missing one: deleting the last record must keep the block, with
  // length 0.
  ASSERT_TRUE(block.has_value());
  EXPECT_TRUE(block->empty());
  EXPECT_EQ(store_->GetNumVaccinations(id_), 0);
  EXPECT_EQ(v.Load(id_, 0, store_.get()), False);
  // The next record goes into the empty block.
  EXPECT_EQ(v.Store(id_, store_.get()), 1);
  EXPECT_EQ(ReadBlob(path_, "Vacc", id_)->size(), 392u);
  EXPECT_EQ(store_->GetNumVaccinations(id_), 1);
}

TEST_F(HistoryTest, NewRecordsRoundTripAsBlanks) {
  QORProfConditionHistory c;
  QORProfMedication m;
  QORProfDrugAllergy d;
  QORProfVaccination v;
  c.Store(id_, store_.get());
  m.Store(id_, store_.get());
  d.Store(id_, store_.get());
  v.Store(id_, store_.get());
  QORProfConditionHistory c2;
  QORProfMedication m2;
  QORProfDrugAllergy d2;
  QORProfVaccination v2;
  // The receiving records are filled with other values first. Otherwise a Load that skipped a
  // field would go unnoticed, since a new record is blank already.
  c2.SetCondition("x");
  c2.SetStartDate(5);
  c2.SetEndDate(5);
  c2.SetDiagnosedDate(5);
  c2.SetComment("x");
  m2.SetDrugName("x");
  m2.SetStartDate(5);
  m2.SetEndDate(5);
  m2.SetComment("x");
  d2.SetDrugName("x");
  d2.SetComment("x");
  v2.SetVaccination("x");
  v2.SetDate(5);
  v2.SetRenewalDate(5);
  v2.SetComment("x");
  ASSERT_TRUE(c2.Load(id_, 0, store_.get()) && m2.Load(id_, 0, store_.get()) &&
              d2.Load(id_, 0, store_.get()) && v2.Load(id_, 0, store_.get()));
  EXPECT_STREQ(c2.m_Condition, " ");
  EXPECT_STREQ(c2.m_ShortComment, " ");
  // A single date left at 5 would make the sum nonzero, so one check covers all three.
  EXPECT_EQ(c2.m_StartDate + c2.m_EndDate + c2.m_DiagnosedDate, 0u);
  EXPECT_STREQ(m2.m_DrugName, " ");
  EXPECT_EQ(m2.m_StartDate + m2.m_EndDate, 0u);
  EXPECT_STREQ(d2.GetLongComment(), " ");
  EXPECT_STREQ(v2.m_Vaccination, " ");
  EXPECT_EQ(v2.m_Date + v2.m_RenewalDate, 0u);
}

// A count that claims more records than the block holds (a block write that
// failed after the count was raised) loads nothing for the missing ones.
TEST_F(StoreTest, LoadNeedsTheWholeRecordInTheBlock) {
  {
    // The store is closed at the end of this scope, before the blocks are replaced directly in the
    // file. Its first person has id 1, which the calls below use.
    QORProfile create(path_.c_str());
    QORProfPersonalInfo p = Person("A", "B");
    create.AddPerson(&p);
  }
  // The block holds five 16-bit counts, low byte first. The first is for conditions and claims 2
  // records.
  PutBlock(path_, "ItmCount", 1, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // Record 0 takes bytes 0 to 331. Record 1 would need bytes up to 663, but the block ends after
  // 432.
  PutBlock(path_, "CondHist", 1, Bytes(332 + 100, 'A'));
  PutBlock(path_, "Personal", 1, Bytes(331, 'A'));
  QORProfile store(path_.c_str());
  QORProfConditionHistory c;
  EXPECT_EQ(c.Load(1, 0, &store), True);
  // The 64-byte name field is all 'A' with no NUL, so Load has to end the text itself and keeps 63
  // characters.
  EXPECT_EQ(std::string(c.m_Condition), std::string(63, 'A'));
  c.SetCondition("kept");
  EXPECT_EQ(c.Load(1, 1, &store), False);
  // A Load refused for a short block leaves the caller's record untouched.
  EXPECT_STREQ(c.m_Condition, "kept");
  QORProfPersonalInfo p;
  EXPECT_EQ(p.Load(1, 0, &store), False);
  EXPECT_STREQ(p.m_FirstName, " ");
}

// The stored layout of each kind: name at 0, the dates, the comment; texts cut
// to their width, zero behind the NUL; the short form made anew on Load.
struct LayoutCase {
  const char* kind;
  const char* block;
  // The comment is 256 bytes wide and comes last, so commentOffset + 256 must equal size.
  std::size_t size, nameWidth, commentOffset;
  // In the order the store function sets the dates, since the test expects the value i + 1 at
  // entry i. Empty for a kind without dates.
  std::vector<std::size_t> dateOffsets;
  // Stores a record with the given name, dates 1, 2, 3 ... and comment;
  // loads record 0 back and returns its short comment.
  std::function<void(QORProfile*, std::uint32_t, const char*, const char*)> store;
  std::function<std::string(QORProfile*, std::uint32_t)> loadShort;
};

// Gives a marker text when Load fails, so that the comparison fails visibly instead of using an
// unfilled record.
template <typename R>
std::string LoadShort(QORProfile* p, std::uint32_t id) {
  R r;
  return r.Load(id, 0, p) == True ? std::string(r.m_ShortComment) : "<none>";
}

const std::vector<LayoutCase>& LayoutCases() {
  // The offsets follow from the widths. For a condition, a name of 64 and three dates of 4 bytes
  // put the comment at 76, and its 256 bytes end the record at 332.
  static const std::vector<LayoutCase> cases = {
      {"condition",
       "CondHist",
       332,
       64,
       76,
       {64, 68, 72},
       [](QORProfile* p, std::uint32_t id, const char* name, const char* comment) {
         QORProfConditionHistory r;
         r.SetCondition(name);
         r.SetStartDate(1);
         r.SetEndDate(2);
         r.SetDiagnosedDate(3);
         r.SetComment(comment);
         r.Store(id, p);
       },
       LoadShort<QORProfConditionHistory>},
      {"medication",
       "MedHist",
       520,
       256,
       264,
       {256, 260},
       [](QORProfile* p, std::uint32_t id, const char* name, const char* comment) {
         QORProfMedication r;
         r.SetDrugName(name);
         r.SetStartDate(1);
         r.SetEndDate(2);
         r.SetComment(comment);
         r.Store(id, p);
       },
       LoadShort<QORProfMedication>},
      {"drug allergy",
       "DrugAll",
       512,
       256,
       256,
       {},
       [](QORProfile* p, std::uint32_t id, const char* name, const char* comment) {
         QORProfDrugAllergy r;
         r.SetDrugName(name);
         r.SetComment(comment);
         r.Store(id, p);
       },
       LoadShort<QORProfDrugAllergy>},
      {"vaccination",
       "Vacc",
       392,
       128,
       136,
       {128, 132},
       [](QORProfile* p, std::uint32_t id, const char* name, const char* comment) {
         QORProfVaccination r;
         r.SetVaccination(name);
         r.SetDate(1);
         r.SetRenewalDate(2);
         r.SetComment(comment);
         r.Store(id, p);
       },
       LoadShort<QORProfVaccination>},
  };
  return cases;
}

TEST_F(HistoryTest, EachKindHasItsStoredLayout) {
  // Longer than the widest name field, 256 bytes, so the name is cut for every kind.
  const std::string longName(300, 'N');
  // A comment longer than its member is cut to 255 characters; the short form
  // is made of what is kept, so it is the same before Store and after Load.
  const std::string comment(300, 'c');
  for (const LayoutCase& c : LayoutCases()) {
    c.store(store_.get(), id_, longName.c_str(), comment.c_str());
    const auto image = ReadBlob(path_, c.block, id_);
    ASSERT_TRUE(image.has_value()) << c.kind;
    ASSERT_EQ(image->size(), c.size) << c.kind;
    // One byte of the field is kept for the NUL: a width of 64 holds 63 characters.
    EXPECT_EQ(TextAt(*image, 0, c.nameWidth), std::string(c.nameWidth - 1, 'N')) << c.kind;
    EXPECT_TRUE(ZeroBehindNul(*image, 0, c.nameWidth)) << c.kind;
    for (std::size_t i = 0; i < c.dateOffsets.size(); ++i) {
      EXPECT_EQ(U32At(*image, c.dateOffsets[i]), i + 1) << c.kind;
    }
    EXPECT_EQ(TextAt(*image, c.commentOffset, 256), std::string(255, 'c')) << c.kind;
    EXPECT_EQ(c.commentOffset + 256, c.size) << c.kind;
    EXPECT_EQ(c.loadShort(store_.get(), id_), std::string(255, 'c')) << c.kind;
  }
  const auto counts = ReadBlob(path_, "ItmCount", id_);
  // One record of each kind was stored, so four counts are 1. The count at offset 6 belongs to the
  // phone numbers, which this test does not touch.
  EXPECT_EQ(*counts, (Bytes{1, 0, 1, 0, 1, 0, 0, 0, 1, 0}));
}

// A list at the most records its 16-bit offsets allow takes no more; the one
// before the limit still goes in.
struct FullCase {
  const char* block;
  std::size_t countOffset;  // in "ItmCount"
  // The start of the last record must fit in 16 bits. For conditions, record 198 starts at 197 *
  // 332 = 65404, while one more would start at 65736, past 65535.
  int most, size;
  std::function<std::uint16_t(QORProfile*, std::uint32_t)> store;
};

TEST_F(StoreTest, FullListRefusesTheRecordAndSetsTheStatus) {
  const FullCase cases[] = {
      {"PhoneNum", 6, 46, 1434,
       [](QORProfile* p, std::uint32_t id) {
         QORProfPhoneNumbers r;
         return r.Store(id, p);
       }},
      {"CondHist", 0, 198, 332,
       [](QORProfile* p, std::uint32_t id) {
         QORProfConditionHistory r;
         return r.Store(id, p);
       }},
      {"MedHist", 4, 127, 520,
       [](QORProfile* p, std::uint32_t id) {
         QORProfMedication r;
         return r.Store(id, p);
       }},
      {"DrugAll", 2, 128, 512,
       [](QORProfile* p, std::uint32_t id) {
         QORProfDrugAllergy r;
         return r.Store(id, p);
       }},
      {"Vacc", 8, 168, 392,
       [](QORProfile* p, std::uint32_t id) {
         QORProfVaccination r;
         return r.Store(id, p);
       }},
  };
  {
    QORProfile create(path_.c_str());
    QORProfPersonalInfo p = Person("A", "B");
    create.AddPerson(&p);
  }
  for (const FullCase& c : cases) {
    // Fill the list behind the store's back: most - 1 records of "\x01".
    Bytes counts(10, 0);
    // Setting only the low byte is enough because the largest value here is 197. A limit above 256
    // would need the high byte too.
    counts[c.countOffset] = static_cast<std::uint8_t>(c.most - 1);
    const auto size = static_cast<std::size_t>(c.size);
    Bytes records(static_cast<std::size_t>(c.most - 1) * size, 0);
    // The name "\x01" sorts before the blank name of a new record. The new condition thus goes in
    // at the end, at index 197; at the front its index 0 would look like a refusal below.
    for (std::size_t at = 0; at < records.size(); at += size) records[at] = 1;
    // Replaces all five counts, so just the list under test has records, whatever the earlier
    // turns left in the other blocks.
    PutBlock(path_, "ItmCount", 1, counts);
    PutBlock(path_, c.block, 1, records);

    QORProfile store(path_.c_str());
    ASSERT_EQ(store.GetStatus().code, eProfOK);
    EXPECT_NE(c.store(&store, 1), 0) << c.block;  // the last one that fits
    EXPECT_EQ(store.GetStatus().code, eProfOK) << c.block;
    EXPECT_EQ(c.store(&store, 1), 0) << c.block;
    EXPECT_EQ(store.GetStatus().code, eProfListFull) << c.block;
    // A full list has its own status code but does not count as a failure of the store.
    EXPECT_FALSE(store.GetStatus().Failed());
    EXPECT_NE(store.GetStatus().message.find(std::string(c.block) + "\" of person 1 is full"),
              std::string::npos)
        << store.GetStatus().message;
    EXPECT_NE(store.GetStatus().message.find(path_), std::string::npos);
    // The count went up once, for the record that fitted. Together with the block's size this
    // shows that the refused Store changed neither.
    EXPECT_EQ(U16At(*ReadBlob(path_, "ItmCount", 1), c.countOffset), c.most) << c.block;
    EXPECT_EQ(ReadBlob(path_, c.block, 1)->size(), static_cast<std::size_t>(c.most * c.size));
    // The status stays at list full until it is cleared here, after which it reads as OK again.
    store.ClearListFull();
    EXPECT_EQ(store.GetStatus().code, eProfOK);
  }
}

}  // namespace
}  // namespace telvane::test
