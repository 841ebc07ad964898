// The replacing file on Windows where the earlier file cannot be replaced:
// held open by another program without leave to delete it, or read-only.
// After asking again for a while the new file goes beside it under another
// name, which Placed() tells, and the earlier file is left as it was.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/replacing_file.h"
#include "tests/support/temp_dir.h"

namespace telvane::test {
namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ReplacingFileHeld, AnEarlierFileHeldOpenOrReadOnlyIsLeftAndTheNewOneGoesBeside) {
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "held open");
    TempDir dir;
    const std::string target = dir.file("telvane-report.txt");
    std::ofstream(target, std::ios::binary) << "earlier";
    std::ofstream(dir.file("telvane-report-2.txt"), std::ios::binary) << "older still";
    HANDLE held = INVALID_HANDLE_VALUE;
    if (readOnly) {
      ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
    } else {
      held = CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }
    {
      platform::ReplacingFile file(target);
      ASSERT_FALSE(file.Write("new"));
      ASSERT_FALSE(file.Commit());
      EXPECT_EQ(file.Placed(), dir.file("telvane-report-3.txt"));
      EXPECT_EQ(file.Aside(), "");
      EXPECT_FALSE(file.Keep());
    }
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    EXPECT_EQ(Read(target), "earlier");
    EXPECT_EQ(Read(dir.file("telvane-report-2.txt")), "older still");
    EXPECT_EQ(Read(dir.file("telvane-report-3.txt")), "new");
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

}  // namespace
}  // namespace telvane::test
