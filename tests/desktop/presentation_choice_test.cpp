// The choice of presentation in a program that links the desktop library:
// the desktop one where a display can be reached, the terminal one otherwise
// or when asked for, and never an abort for a display that is not there.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/desktop/desktop_support.h"

namespace {

struct Probe {
  int status;
  std::string output;
};

Probe RunProbe(const std::string& environment) {
  const std::string command =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u TELVANE_UI " + environment +
      " " TELVANE_PROBE " 2>/dev/null";
  Probe probe{-1, ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return probe;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) probe.output += buffer;
  const int status = pclose(pipe);
  probe.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return probe;
}

TEST(PresentationChoiceTest, DesktopWhereADisplayAnswersTerminalOtherwise) {
  const std::string display = telvane::test::TestDisplay();
  struct Case {
    const char* what;
    std::string environment;
    const char* expected;
    bool needs_display;
  } cases[] = {
      {"a display", "DISPLAY=" + display, "desktop", true},
      {"a display, desktop asked for", "DISPLAY=" + display + " TELVANE_UI=desktop", "desktop",
       true},
      {"a display, terminal asked for", "DISPLAY=" + display + " TELVANE_UI=terminal",
       "terminal", true},
      {"no display", "", "terminal", false},
      {"no display, desktop asked for", "TELVANE_UI=desktop", "terminal", false},
      {"a display nobody serves", "DISPLAY=:4093 TELVANE_UI=desktop", "terminal", false},
      {"a compositor that is not there", "WAYLAND_DISPLAY=telvane-none-0", "terminal", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_display && display.empty()) {
      std::printf("skipped \"%s\": %s\n", c.what, telvane::test::NoDisplayReason().c_str());
      continue;
    }
    const Probe probe = RunProbe(c.environment);
    EXPECT_EQ(probe.status, 0);
    EXPECT_EQ(probe.output, std::string(c.expected) + "\n");
  }
  if (display.empty()) GTEST_SKIP() << "no display: " << telvane::test::NoDisplayReason();
}

}  // namespace
