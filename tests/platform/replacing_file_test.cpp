// The replacing file on real files: the earlier file kept aside while the
// new one is in place, and put back (or the new one removed where there was
// none) or let go, with nothing else left in the folder; and the same under
// a fault at each of its file-system calls in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/replacing_file.h"
#include "tests/support/fault_file_system.h"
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
  for (const auto& e : fs::directory_iterator(dir.path()))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReplacingFile, TheEarlierFileIsPutBackOrLetGoAndNothingElseStays) {
  for (const bool earlier : {false, true}) {
    for (const bool keep : {false, true}) {
      SCOPED_TRACE(std::string(earlier ? "an earlier file" : "no earlier file") +
                   (keep ? ", kept" : ", put back"));
      TempDir dir;
      const std::string target = dir.file("telvane-report.txt");
      if (earlier) std::ofstream(target, std::ios::binary) << "the earlier report\r\n";
      {
        ReplacingFile file(target);
        const platform::FileError written = file.Write("the new report\n");
        ASSERT_FALSE(written) << written.text;
        EXPECT_EQ(Read(target), earlier ? "the earlier report\r\n" : "");  // untouched until Commit
        const platform::FileError committed = file.Commit();
        ASSERT_FALSE(committed) << committed.text;
        EXPECT_EQ(file.Placed(), target);
        EXPECT_EQ(Read(target), "the new report\n");
        EXPECT_EQ(file.Aside().empty(), !earlier);
        const platform::FileError ended = keep ? file.Keep() : file.PutBack();
        EXPECT_FALSE(ended) << ended.text;
        EXPECT_EQ(file.Aside(), "");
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
  {
    ReplacingFile file(target);
    ASSERT_FALSE(file.Write("new"));
    ASSERT_FALSE(file.Commit());
  }
  EXPECT_EQ(Read(target), "earlier");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"telvane-report.txt"});
}

// One I/O error at each call in turn (every call the file makes, looks
// included), with and without an earlier file, kept or put back: a Write or
// Commit that fails leaves the earlier file (or nothing) there; after a
// Commit the new file is there until PutBack puts the earlier one back (or
// removes it); a Keep or PutBack that fails leaves the earlier file under
// the second name Aside() tells, or the new file at the target. Nothing but
// the target and that second name ("telvane-report.txt.<process>-<n>") is
// ever left.
TEST(ReplacingFile, AFaultAtAnyCallLeavesTheEarlierFileOrTheNewOneAndSaysSo) {
  for (const bool earlier : {false, true}) {
    for (const bool keep : {false, true}) {
      // n = 0 counts the calls of a run without a fault, and checks it.
      long calls = 0;
      for (long n = 0; n <= calls; ++n) {
        SCOPED_TRACE(std::string(earlier ? "an earlier file" : "no earlier file") +
                     (keep ? ", kept" : ", put back") +
                     (n == 0 ? ", no fault" : ", an I/O error at call " + std::to_string(n)));
        TempDir dir;
        const std::string target = dir.file("telvane-report.txt");
        if (earlier) std::ofstream(target, std::ios::binary) << "earlier";
        const std::string before = earlier ? "earlier" : "";
        FaultFileSystem faults(platform::SystemFileSystem(), FaultFileSystem::Counted::kEvery);
        if (n > 0) faults.InjectAt(n, FaultFileSystem::Fault::kError);
        platform::FileError error;
        bool written = false;
        bool ended = false;
        std::string aside;  // where a failed Keep or PutBack says the earlier file is
        {
          ReplacingFile file(target, faults);
          error = file.Write("new");
          if (!error) error = file.Commit();
          written = !error;
          if (!written) {
            EXPECT_EQ(Read(target), before);
          } else {
            EXPECT_EQ(Read(target), "new");
            error = keep ? file.Keep() : file.PutBack();
            ended = !error;
            aside = file.Aside();
            EXPECT_EQ(aside.empty(), ended || !earlier) << error.text;
          }
        }
        if (n == 0) {
          calls = faults.Calls();
          EXPECT_TRUE(written && ended) << error.text;
        }
        // The new file stays when kept, and where putting back failed.
        const bool newStays = written && (keep || !ended);
        EXPECT_EQ(Read(target), newStays ? "new" : before);
        if (!newStays && !earlier) {
          EXPECT_FALSE(fs::exists(target));
        }
        for (const std::string& name : Names(dir)) {
          if (name == "telvane-report.txt") continue;
          EXPECT_EQ(name.rfind("telvane-report.txt.", 0), 0u) << name;
          // A second name holds the earlier file, and only where a call said so.
          EXPECT_EQ(dir.file(name), aside);
          EXPECT_EQ(Read(dir.file(name)), before) << name;
        }
      }
      EXPECT_GT(calls, 5);
    }
  }
}

}  // namespace
}  // namespace telvane::test
