// Every committed input of a fuzz target (its seeds in fuzz/corpus/<target>/
// and the inputs that once broke it in fuzz/regressions/<target>/) runs through
// the target again; a target aborts on the first promise it finds broken.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/targets.h"

namespace {

namespace fs = std::filesystem;
using Target = int (*)(const std::uint8_t*, std::size_t);

struct Case {
  const char* name;
  Target target;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FuzzReplayTest : public ::testing::TestWithParam<Case> {};

// Replays every file of the folders; the number of files replayed.
int Replay(Target target, const std::string& name) {
  int replayed = 0;
  for (const char* kind : {"corpus", "regressions"}) {
    const fs::path folder = fs::path(TELVANE_FUZZ_INPUTS) / kind / name;
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::directory_iterator(folder)) {
      SCOPED_TRACE(entry.path().string());
      std::ifstream in(entry.path(), std::ios::binary);
      const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                            std::istreambuf_iterator<char>()};
      EXPECT_EQ(target(bytes.data(), bytes.size()), 0);
      ++replayed;
    }
  }
  return replayed;
}

TEST_P(FuzzReplayTest, EveryCommittedInputRunsClean) {
  EXPECT_GT(Replay(GetParam().target, GetParam().name), 0) << "no seeds for " << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplayTest,
                         ::testing::Values(Case{"store", telvane::fuzz::FuzzStore},
                                           Case{"convert", telvane::fuzz::FuzzConvert},
                                           Case{"text", telvane::fuzz::FuzzText}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
