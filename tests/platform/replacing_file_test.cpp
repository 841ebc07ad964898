// The replacing file on real files: the earlier file kept aside while the
// new one is in place, and put back (or the new one removed where there was
// none) or let go, with nothing else left in the folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/replacing_file.h"
#include "tests/support/temp_dir.h"

namespace telvane::test {
namespace {

namespace fs = std::filesystem;
using platform::ReplacingFile;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Names(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReplacingFile, TheEarlierFileIsPutBackOrLetGoAndNothingElseStays) {
  for (const bool earlier : {false, true}) {
    for (const bool keep : {false, true}) {
      SCOPED_TRACE(std::string(earlier ? "an earlier file" : "no earlier file") + (keep ? ", kept" : ", put back"));
      TempDir dir;
      const std::string target = dir.file("telvane-report.txt");
      if (earlier) std::ofstream(target, std::ios::binary) << "the earlier report\r\n";
      std::string why;
      {
        ReplacingFile file(target);
        ASSERT_TRUE(file.Write("the new report\n", why)) << why;
        EXPECT_EQ(Read(target), earlier ? "the earlier report\r\n" : "");  // untouched until Commit
        ASSERT_TRUE(file.Commit(why)) << why;
        EXPECT_EQ(file.Placed(), target);
        EXPECT_EQ(Read(target), "the new report\n");
        if (keep) {
          EXPECT_TRUE(file.Keep(why)) << why;
        } else {
          EXPECT_TRUE(file.PutBack(why)) << why;
        }
      }
      if (keep) {
        EXPECT_EQ(Read(target), "the new report\n");
        EXPECT_EQ(Names(dir), std::vector<std::string>{"telvane-report.txt"});
      } else if (earlier) {
        EXPECT_EQ(Read(target), "the earlier report\r\n");
        EXPECT_EQ(Names(dir), std::vector<std::string>{"telvane-report.txt"});
      } else {
        EXPECT_EQ(Names(dir), std::vector<std::string>{});
      }
    }
  }
}

// Dropped after Commit without a word: as a run that ends without its store
// written, the earlier file is back.
TEST(ReplacingFile, ACommitNeitherKeptNorPutBackIsPutBack) {
  TempDir dir;
  const std::string target = dir.file("telvane-report.txt");
  std::ofstream(target, std::ios::binary) << "earlier";
  std::string why;
  {
    ReplacingFile file(target);
    ASSERT_TRUE(file.Write("new", why)) << why;
    ASSERT_TRUE(file.Commit(why)) << why;
  }
  EXPECT_EQ(Read(target), "earlier");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"telvane-report.txt"});
}

}  // namespace
}  // namespace telvane::test
