// The dump for reading and as JSON (parsed back and compared with what the
// store's classes stored), one person, the block list, and that no mode ever
// changes the file, also while the converter has it open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/tools/sample_store.h"
#include "tools/qordump.h"

namespace telvane::test {
namespace {

using nlohmann::json;
using qordump::DumpOptions;

class DumpTest : public ::testing::Test {
 protected:
  // Runs before each test, so a test may damage its store without touching another's.
  void SetUp() override { MakeSampleStore(path_); }

  // Checks the returned status itself, kOk unless told otherwise, so a test that only reads the
  // text still fails when the dump reports a problem. The error output is shown with the failure.
  std::string Dump(DumpOptions options = {}, int expected = qordump::kOk) {
    std::ostringstream out, err;
    EXPECT_EQ(qordump::DumpStore(path_, options, out, err), expected) << err.str();
    return out.str();
  }
  json DumpJson(std::optional<std::uint32_t> person = std::nullopt) {
    // The first option selects JSON, the second the person, where nullopt means the whole store.
    // Text that is not valid JSON makes parse throw, which fails the test.
    return json::parse(Dump({true, person}));
  }

  TempDir dir_;
  std::string path_ = dir_.file("profiles.qor");
};

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(DumpTest, ForReading) {
  const std::string text = Dump();
  // Each line is searched for on its own, so this loop does not check their order. In the expected
  // text "\\n" stands for a backslash and an n that the dump prints, while a plain "\n" is the
  // real end of the line. The sizes follow from the records: two conditions of 332 bytes give 664.
  for (const char* line : {
           "Profile store: 10 blocks\n",
           "Directory (\"NameArra\" 1, 1344 bytes): 2 persons, 22 free entries (entries 2-23)\n",
           "   0  PersonID 2  \"adams\", \"Zoe\"\n",
           "   1  PersonID 1  \"Brown\", \"Carl\"\n",
           "Person 1: \"Brown\", \"Carl\" (directory entry 1)\n",
           // One line of the dump, split for width.
           // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
           "  Counts (\"ItmCount\", 10 bytes): contacts 2, conditions 2, medications 1, "
           "drug allergies 1, vaccinations 1\n",
           "    City            \"K\xC3\xB6ln\"\n",  // Windows-1252 as UTF-8
           "    StreetAddr      \"Caf\xC3\xA9 Street 1\"\n",
           "    BirthdateYear   \"52\"\n",
           "    Pregnant        yes\n",
           "    Breastfeeding   no\n",
           "  Contacts (\"PhoneNum\", 2868 bytes): 2 records\n",
           "      Type            medical practitioner\n",
           "      Comment1        \"line one\\nline two\"\n",  // one line per field
           "      Type            insurance\n",
           "      InsuranceCo     \"Acme \xE2\x82\xAC Care\"\n",
           "  Conditions (\"CondHist\", 664 bytes): 2 records\n",
           "      Condition       \"Angina\"\n",
           "      StartDate       2000-01-01\n",
           "      EndDate         not a date (stored 42017)\n",
           "      DiagnosedDate   no date\n",
           "      StartDate       1995-01-15\n",
           "      DiagnosedDate   1999-12-31\n",
           "      Comment         \"watch \\\"sugar\\\"\"\n",
           "      RenewalDate     1899-12-31\n",
           "Person 2: \"adams\", \"Zoe\" (directory entry 0)\n",
           "  Conditions: none (no \"CondHist\" block)\n",
       }) {
    EXPECT_TRUE(Has(text, line)) << "missing: " << line << "\n" << text;
  }
  // Directory order: adams before Brown.
  EXPECT_LT(text.find("Person 2:"), text.find("Person 1:"));
}

TEST_F(DumpTest, JsonMatchesWhatWasStored) {
  const json doc = DumpJson();
  // One directory block, seven blocks for person 1 (counts, personal record and five lists) and
  // two for person 2, who has no lists: 1 + 7 + 2 = 10.
  EXPECT_EQ(doc["blocks"], 10);
  const json& directory = doc["directory"];
  EXPECT_EQ(directory["length"], 1344);
  EXPECT_EQ(directory["used"], 2);
  EXPECT_EQ(directory["free"], 22);
  // Sizes are asserted before indexing: reading past the end of a const JSON array is undefined,
  // so the test has to stop here when entries are missing.
  ASSERT_EQ(directory["entries"].size(), 24u);
  EXPECT_EQ(directory["entries"][0],
            (json{{"index", 0}, {"PersonID", 2}, {"FirstName", "Zoe"}, {"LastName", "adams"}}));
  // Free entries are listed too, as stored: identifier 0 and the filler name "ZZZ".
  EXPECT_EQ(directory["entries"][23]["PersonID"], 0);
  EXPECT_EQ(directory["entries"][23]["FirstName"], "ZZZ");
  EXPECT_EQ(doc["unlisted"], json::array());

  ASSERT_EQ(doc["persons"].size(), 2u);
  // Persons come in directory order, not by identifier, so person 2 is the first element.
  const json& zoe = doc["persons"][0];
  EXPECT_EQ(zoe["PersonID"], 2);
  EXPECT_EQ(zoe["index"], 0);
  // A list without a block is null, which keeps it apart from a block that is there but holds no
  // whole record: that one has an empty "records" array.
  EXPECT_TRUE(zoe["CondHist"].is_null());
  // Comparing the whole object also catches a key too many. The length is five counts of two bytes
  // each.
  EXPECT_EQ(zoe["ItmCount"], (json{{"length", 10},
                                   {"NumPhoneNumbers", 0},
                                   {"NumConditions", 0},
                                   {"NumMedication", 0},
                                   {"NumDrugAllergies", 0},
                                   {"NumVaccinations", 0}}));

  const json& carl = doc["persons"][1];
  EXPECT_EQ(carl["PersonID"], 1);
  EXPECT_EQ(carl["FirstName"], "Carl");
  EXPECT_EQ(carl["ItmCount"]["NumConditions"], 2);

  // Every field of the personal record, against the record loaded by the store.
  QORProfPersonalInfo stored;
  {
    // A read-only look through the store's own record class: the same bytes.
    personalInfoLoadType image{};
    const Bytes bytes = Blob(path_, "Personal", 1);
    std::copy(bytes.begin(), bytes.end(), image.begin());
    stored.FromImage(image);
  }
  const json& personal = carl["Personal"]["record"];
  EXPECT_EQ(carl["Personal"]["length"], 332);
  EXPECT_EQ(personal["m_City"], "K\xC3\xB6ln");
  EXPECT_EQ(personal["m_WorkPhone"], stored.m_WorkPhone);
  // Month and day are text fields, so they are compared as strings and not as numbers.
  EXPECT_EQ(personal["m_BirthdateMonth"], "3");
  EXPECT_EQ(personal["m_BirthdateDay"], "14");
  // The single blank is kept as stored and not trimmed to an empty string.
  EXPECT_EQ(personal["m_SSN"], " ");
  EXPECT_EQ(personal["m_Pregnant"], 1);
  EXPECT_EQ(personal["m_Breastfeeding"], 0);
  // Catches a field that was dropped or added, which the comparisons by name above would miss.
  EXPECT_EQ(personal.size(), 16u);

  const json& contacts = carl["PhoneNum"];
  EXPECT_EQ(contacts["length"], 2868);
  // Two records of 1434 bytes make 2868, with nothing left over.
  EXPECT_EQ(contacts["trailingBytes"], 0);
  ASSERT_EQ(contacts["records"].size(), 2u);
  EXPECT_EQ(contacts["records"][0]["m_Type"], 0);
  // The "kind" is the word for the number in m_Type; both are given, so the stored value stays
  // visible.
  EXPECT_EQ(contacts["records"][0]["kind"], "medical practitioner");
  // After parsing this is a real line break, whereas the dump for reading shows the same comment
  // with an escaped one to keep each field on one line.
  EXPECT_EQ(contacts["records"][0]["m_Comment1"], "line one\nline two");
  EXPECT_EQ(contacts["records"][1]["kind"], "insurance");
  // The euro sign is the single byte 0x80 in Windows-1252 and three bytes in UTF-8.
  EXPECT_EQ(contacts["records"][1]["m_InsuranceCo"], "Acme \xE2\x82\xAC Care");
  EXPECT_EQ(contacts["records"][1]["m_PolicyNumber"], "P-7");
  EXPECT_EQ(contacts["records"][1]["index"], 1);

  const json& conditions = carl["CondHist"]["records"];
  ASSERT_EQ(conditions.size(), 2u);
  EXPECT_EQ(conditions[0]["m_Condition"], "Angina");
  EXPECT_EQ(conditions[0]["m_StartDate"], (json{{"value", 41633}, {"iso", "2000-01-01"}}));
  // The stored number is kept even when it gives no calendar date. Both 42017 and 0 have a null
  // "iso", so only "value" tells a bad date from no date, where the dump for reading uses
  // different words.
  EXPECT_EQ(conditions[0]["m_EndDate"], (json{{"value", 42017}, {"iso", nullptr}}));
  EXPECT_EQ(conditions[0]["m_DiagnosedDate"], (json{{"value", 0}, {"iso", nullptr}}));
  EXPECT_EQ(conditions[1]["m_Condition"], "Diabetes");
  EXPECT_EQ(conditions[1]["m_StartDate"]["iso"], "1995-01-15");
  EXPECT_EQ(conditions[1]["m_DiagnosedDate"]["iso"], "1999-12-31");
  EXPECT_EQ(conditions[1]["m_Comment"], "watch \"sugar\"");

  EXPECT_EQ(carl["MedHist"]["records"][0]["m_DrugName"], "Aspirin");
  EXPECT_EQ(carl["MedHist"]["records"][0]["m_EndDate"]["value"], 0);
  EXPECT_EQ(carl["DrugAll"]["records"][0],
            (json{{"index", 0}, {"m_DrugName", "Penicillin"}, {"m_Comment", "rash"}}));
  EXPECT_EQ(carl["Vacc"]["records"][0]["m_Vaccination"], "Tetanus");
  // The largest 32-bit value still has a date, so it must not be taken for "no date" as 0 is.
  EXPECT_EQ(carl["Vacc"]["records"][0]["m_RenewalDate"],
            (json{{"value", 4294967295u}, {"iso", "1899-12-31"}}));
}

TEST_F(DumpTest, OnePerson) {
  const json doc = DumpJson(1);
  // With one person chosen the directory is left out altogether, not given as null or empty.
  EXPECT_FALSE(doc.contains("directory"));
  ASSERT_EQ(doc["persons"].size(), 1u);
  EXPECT_EQ(doc["persons"][0]["PersonID"], 1);
  EXPECT_EQ(doc["persons"][0]["Vacc"]["records"].size(), 1u);

  const std::string text = Dump({false, 2u});
  EXPECT_FALSE(Has(text, "Directory"));
  EXPECT_TRUE(Has(text, "Person 2: \"adams\", \"Zoe\""));
  EXPECT_FALSE(Has(text, "Person 1"));

  // Blocks under an identifier the directory does not list are named, and
  // shown with --person.
  PutBlob(path_, "CondHist", 9, Blob(path_, "CondHist", 1));
  // Both dumps still return kOk, which the helper checks: unlisted blocks are reported but do not
  // make the dump fail.
  EXPECT_EQ(DumpJson()["unlisted"], json::array({9}));
  EXPECT_TRUE(Has(
      Dump(),
      "\nBlocks under identifiers the directory does not list: 9 (see them with --person ID)\n"));
  const json orphan = DumpJson(9);
  // No directory entry gives a null index, and only the conditions were copied to identifier 9, so
  // the counts are null as well.
  EXPECT_TRUE(orphan["persons"][0]["index"].is_null());
  EXPECT_TRUE(orphan["persons"][0]["ItmCount"].is_null());
  EXPECT_EQ(orphan["persons"][0]["CondHist"]["records"][1]["m_Condition"], "Diabetes");

  std::ostringstream out, err;
  EXPECT_EQ(qordump::DumpStore(path_, {true, 77u}, out, err), qordump::kProblems);
  // Nothing is written to the output when the person is not found, not even the start of a JSON
  // document.
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(
      err.str(),
      "qordump: no person 77 in the file: the directory does not list it and no block has its identifier\n");
}

TEST_F(DumpTest, DamagedRecordsAreShownAsStored) {
  Bytes personal = Blob(path_, "Personal", 2);
  // Bytes 44 to 69, 26 in all, are the whole field including the place of its ending NUL. The dump
  // is expected to show 25 of them.
  std::fill(personal.begin() + 44, personal.begin() + 70, 'A');  // m_FirstName without its NUL
  PutBlob(path_, "Personal", 2, personal);
  Bytes conditions = Blob(path_, "CondHist", 1);
  // 664 + 100 = 764 bytes, which is two whole records of 332 and 100 bytes over. Those 100 are
  // counted as trailing and not shown as a record.
  conditions.resize(conditions.size() + 100, 'Q');  // a partial third record
  PutBlob(path_, "CondHist", 1, conditions);
  PutBlob(path_, "Vacc", 1, Bytes(391, 'V'));  // shorter than one record
  Bytes counts = Blob(path_, "ItmCount", 1);
  // Five bytes hold two whole counts and half of a third. The order in the block differs from the
  // order in the dump: conditions and drug allergies lie in the first four bytes and survive,
  // while contacts, shown first, are lost.
  counts.resize(5);
  PutBlob(path_, "ItmCount", 1, counts);

  // Four blocks are damaged by now, and the dump is still expected to return kOk: damage is shown,
  // and judging it is left to CheckStore.
  const json doc = DumpJson();
  const json& zoe = doc["persons"][0];
  // The store reads a field without NUL cut to its width less one.
  EXPECT_EQ(zoe["Personal"]["record"]["m_FirstName"], std::string(25, 'A'));
  const json& carl = doc["persons"][1];
  EXPECT_EQ(carl["CondHist"]["records"].size(), 2u);
  EXPECT_EQ(carl["CondHist"]["trailingBytes"], 100);
  EXPECT_EQ(carl["Vacc"]["records"].size(), 0u);
  // One byte short of a record, so no record is shown and all 391 bytes count as trailing.
  EXPECT_EQ(carl["Vacc"]["trailingBytes"], 391);
  EXPECT_EQ(carl["ItmCount"]["NumConditions"], 2);
  EXPECT_EQ(carl["ItmCount"]["NumDrugAllergies"], 1);
  EXPECT_TRUE(carl["ItmCount"]["NumMedication"].is_null());  // bytes 4-5: only one is there

  const std::string text = Dump();
  EXPECT_TRUE(Has(text, "    note: 100 bytes behind the last whole record of 332 bytes\n")) << text;
  EXPECT_TRUE(Has(text,
                  "  Counts (\"ItmCount\", 5 bytes): contacts missing, conditions 2, "
                  "medications missing, drug allergies 1, vaccinations missing\n"))
      << text;
}

TEST_F(DumpTest, BlockList) {
  std::ostringstream out, err;
  ASSERT_EQ(qordump::ListBlocks(path_, {}, out, err), qordump::kOk);
  EXPECT_TRUE(Has(out.str(), "\"NameArra\"           1      1344\n")) << out.str();
  EXPECT_TRUE(Has(out.str(), "\"PhoneNum\"           1      2868\n")) << out.str();

  // The stream is used again for each call; without emptying it, the next parse would meet two
  // outputs in a row.
  out.str("");
  ASSERT_EQ(qordump::ListBlocks(path_, {true, std::nullopt}, out, err), qordump::kOk);
  // Held by value, because the parsed document is a temporary and a reference into it would
  // dangle.
  const json listed = json::parse(out.str())["blocks"];
  // The same rows SQLite itself holds.
  EXPECT_EQ(listed.size(), std::stoul(Sql(path_, "SELECT count(*) FROM block")));
  // With the count equal, each listed block is looked up by name and identifier, and its length
  // compared with the bytes SQLite returns.
  for (const json& block : listed) {
    const std::string name = block["name"];
    EXPECT_EQ(block["length"], Blob(path_, name.c_str(), block["id"]).size()) << name;
  }
  out.str("");
  ASSERT_EQ(qordump::ListBlocks(path_, {true, 2u}, out, err), qordump::kOk);
  EXPECT_EQ(json::parse(out.str())["blocks"],
            (json::array({{{"name", "ItmCount"}, {"id", 2}, {"length", 10}},
                          {{"name", "Personal"}, {"id", 2}, {"length", 332}}})));
  out.str("");
  EXPECT_EQ(qordump::ListBlocks(path_, {false, 5u}, out, err), qordump::kProblems);
  EXPECT_EQ(out.str(), "");
  // The error stream was never emptied, so this exact match also shows that the successful calls
  // above wrote nothing to it.
  EXPECT_EQ(err.str(), "qordump: no block under identifier 5 in the file\n");
}

// Three views of the store, since each misses something: equal bytes do not reveal a rewrite with
// the same content, which the modification time does, and neither reveals a side file, which the
// folder's list does.
struct FileState {
  std::string bytes;
  timespec mtime;
  std::vector<std::string> folder;
};

FileState StateOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  auto folder = FolderFiles(std::filesystem::path(path).parent_path());
  // A folder is read in no fixed order, so the names are sorted to make two lists comparable.
  std::sort(folder.begin(), folder.end());
  return {FileBytes(path), st.st_mtim, folder};
}

void ExpectUnchanged(const FileState& before, const std::string& path) {
  const FileState after = StateOf(path);
  EXPECT_EQ(after.bytes, before.bytes);
  // A timespec has no comparison of its own, so seconds and nanoseconds are compared separately.
  EXPECT_EQ(after.mtime.tv_sec, before.mtime.tv_sec);
  EXPECT_EQ(after.mtime.tv_nsec, before.mtime.tv_nsec);
  EXPECT_EQ(after.folder, before.folder);  // no journal or other file left behind
}

TEST_F(DumpTest, NoModeChangesTheFile) {
  // Also a damaged file, where a writer might be tempted to mend something.
  Bytes directory = Blob(path_, "NameArra", 1);
  // Cuts the directory from 1344 bytes to 1000, so its last entries are missing.
  directory.resize(1000);
  PutBlob(path_, "NameArra", 1, directory);
  // Taken after the damage, because PutBlob itself changes the file.
  const FileState before = StateOf(path_);
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"qordump", path_},
                                             {"qordump", "--json", path_},
                                             {"qordump", "--person", "1", path_},
                                             {"qordump", "--blocks", path_},
                                             {"qordump", "--check", path_}}) {
    std::ostringstream out, err;
    // The status is left unchecked here, since only the effect on the file matters. Each run is
    // compared with the same first state, so a change made by one mode is not hidden by the next.
    qordump::Main(args, out, err);
    ExpectUnchanged(before, path_);
  }
  // A read-only file is read all the same.
  chmod(path_.c_str(), 0444);
  std::ostringstream out, err;
  // The expected status is kProblems and not kUnreadable: the check got as far as the cut
  // directory, so it did open the file without write permission.
  EXPECT_EQ(qordump::CheckStore(path_, out, err), qordump::kProblems);
  chmod(path_.c_str(), 0644);
}

TEST_F(DumpTest, ReadsWhileTheConverterHasTheFileOpen) {
  // Stays open until the end of the test, so every read below happens beside a live writer.
  QORProfile converter(path_.c_str());
  ASSERT_FALSE(converter.GetStatus().Failed()) << converter.GetStatus().message;
  QORProfConditionHistory asthma;
  asthma.SetCondition("Asthma");
  asthma.Store(1, &converter);  // in the file as soon as Store returns

  std::ostringstream out, err;
  // A clean result needs the stored count and the list to agree, so the check must see both parts
  // of what Store wrote.
  EXPECT_EQ(qordump::CheckStore(path_, out, err), qordump::kOk) << out.str() << err.str();
  const json doc = DumpJson(1);
  // Index 1 was "Diabetes" before: the new record is found between "Angina" and it, not at the end
  // of the list.
  EXPECT_EQ(doc["persons"][0]["CondHist"]["records"][1]["m_Condition"], "Asthma");
  // And the converter goes on working after the reads.
  QORProfMedication more;
  more.SetDrugName("Insulin");
  EXPECT_EQ(more.Store(1, &converter), 1);
  EXPECT_FALSE(converter.GetStatus().Failed()) << converter.GetStatus().message;
}

}  // namespace
}  // namespace telvane::test
