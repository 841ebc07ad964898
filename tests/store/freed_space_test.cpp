// What the store frees is zeroed: a block replaced or removed leaves no copy
// of its bytes anywhere in the file (free pages, the unused space of pages),
// whatever the default of the system's SQLite.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "store/blockfile.h"
#include "tests/support/temp_dir.h"

namespace telvane::test {
namespace {

TMemBlock BlockOf(const std::string& text) {
  TMemBlock block;
  block.APPEND(text.data(), static_cast<std::int32_t>(text.size()));
  return block;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(FreedSpaceTest, ReplacedAndRemovedBlocksLeaveNoCopyInTheFile) {
  TempDir dir;
  const std::string path = dir.file("profiles.qor");
  // Small (in the page with others) and long (on pages of its own).
  const std::string small = "Condition 11: a comment to be replaced";
  std::string large;
  while (large.size() < 20000) large += "Medication 7: a list to be removed. ";
  for (const std::uint32_t flags : {0u, TResourceFile::kHoldChanges}) {
    SCOPED_TRACE(flags != 0 ? "changes held until one commit" : "each change committed");
    std::filesystem::remove(path);
    {
      TResourceFile file(path.c_str(), nullptr, nullptr, fo_openOrCreate, flags, nullptr);
      file.SETRESOURCEBLOCK(BlockOf(small), "CondHist", 1);
      file.SETRESOURCEBLOCK(BlockOf("kept"), "Personal", 1);
      file.SETRESOURCEBLOCK(BlockOf(large), "MedHist", 1);
      file.COMMIT();
      ASSERT_EQ(file.GetStatus(), rs_ok) << file.GetStatusText();
    }
    ASSERT_NE(FileBytes(path).find(small), std::string::npos);
    {
      TResourceFile file(path.c_str(), nullptr, nullptr, fo_open, flags, nullptr);
      file.SETRESOURCEBLOCK(BlockOf("C11"), "CondHist", 1);
      file.REMOVERESOURCEBLOCK("MedHist", 1);
      file.COMMIT();
      ASSERT_EQ(file.GetStatus(), rs_ok) << file.GetStatusText();
    }
    const std::string bytes = FileBytes(path);
    EXPECT_EQ(bytes.find("Condition 11"), std::string::npos);
    EXPECT_EQ(bytes.find("Medication 7"), std::string::npos);
    EXPECT_NE(bytes.find("kept"), std::string::npos);
  }
}

}  // namespace
}  // namespace telvane::test
