// The long-comment counter of the run is 16 bits wide. The three counting
// conversions are called in-process on a real source and store with the
// counter near its largest value: it must stop there, not wrap to a negative
// count that would withhold the notice.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "convert/table_conversions.h"
#include "demo/source_tables.h"
#include "store/ppstore.h"
#include "tests/support/odbc_source.h"
#include "tests/support/temp_dir.h"

namespace telvane::test {
namespace {

TEST(RunCounter, LongCommentCountStopsAtItsLargestValue) {
  const std::string c128(128, 'x');
  OdbcSource source(
      std::string(kSourceSchemaSql) +
      "INSERT INTO PPCoreCHTable (PPNum, PPCHComment) VALUES (1, '" + c128 + "'), (1, '" + c128 +
      "');INSERT INTO PPCoreDATable (PPNum, PPDAComment) VALUES (1, '" + c128 + "'), (1, '" + c128 +
      "');INSERT INTO PPCoreMHTable (PPNum, PPMHComment) VALUES (1, '" + c128 + "'), (1, '" + c128 +
      "');");
  TempDir dir;
  QORProfile profile(dir.file("profiles.qor").c_str());
  ASSERT_FALSE(profile.GetStatus().Failed()) << profile.GetStatus().message;
  QORProfPersonalInfo person;
  person.SetFirstName("Ann");
  person.SetLastName("Lee");
  const std::uint32_t id = profile.AddPerson(&person);
  ASSERT_NE(id, 0u);

  CAccCHSet conditions;
  CAccDASet allergies;
  CAccMHSet medications;
  convert::TableConversions conversions(
      {nullptr, nullptr, nullptr, &conditions, &allergies, &medications});

  struct Case {
    const char* name;
    std::function<void(std::int16_t*)> convert;
  } const cases[] = {
      {"conditions", [&](std::int16_t* n) { conversions.UpdateCondition(&profile, 1, id, n); }},
      {"drug allergies",
       [&](std::int16_t* n) { conversions.UpdateDrugAllergy(&profile, 1, id, n); }},
      {"medications", [&](std::int16_t* n) { conversions.UpdateMedicalHist(&profile, 1, id, n); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::int16_t nStrCount = 32766;  // two long comments follow
    c.convert(&nStrCount);
    EXPECT_EQ(nStrCount, 32767);
  }
}

}  // namespace
}  // namespace telvane::test
