// A program that links the desktop library, run as a process of its own: the
// presentation it chooses from its environment (never an abort for a display
// that is not there), and its end from the view's destructor with its windows
// still up, with the exit status the run set.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/desktop/desktop_support.h"

namespace {

struct Result {
  int status;
  std::string output;
};

// Runs the program with `arguments` in an environment that has only the
// display variables of `environment`; one that hangs is ended after 20 s
// (status 124).
Result RunProgram(const std::string& environment, const std::string& arguments) {
  const std::string command =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u TELVANE_UI " + environment +
      " timeout 20 " TELVANE_DESKTOP_PROGRAM " " + arguments + " 2>/dev/null";
  Result result{-1, ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) result.output += buffer;
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(DesktopProgramTest, ChoosesTheDesktopWhereADisplayAnswersTheTerminalOtherwise) {
  const std::string& display = telvane::test::TestDisplay();
  struct Case {
    const char* what;
    std::string environment;
    const char* expected;
    bool needs_display;
  } cases[] = {
      {"a display", "DISPLAY=" + display, "desktop", true},
      {"a display, desktop asked for", "DISPLAY=" + display + " TELVANE_UI=desktop", "desktop",
       true},
      {"a display, terminal asked for", "DISPLAY=" + display + " TELVANE_UI=terminal", "terminal",
       true},
      {"no display", "", "terminal", false},
      {"no display, desktop asked for", "TELVANE_UI=desktop", "terminal", false},
      {"a display nobody serves", "DISPLAY=:4093 TELVANE_UI=desktop", "terminal", false},
      {"a compositor that is not there", "WAYLAND_DISPLAY=telvane-none-0", "terminal", false},
      {"X11 named, nobody serving it", "QT_QPA_PLATFORM=xcb DISPLAY=:4093", "terminal", false},
      {"X11 named", "QT_QPA_PLATFORM=xcb DISPLAY=" + display, "desktop", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_display && display.empty()) {
      std::printf("skipped \"%s\": %s\n", c.what, telvane::test::NoDisplayReason().c_str());
      continue;
    }
    const Result result = RunProgram(c.environment, "choice");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, std::string(c.expected) + "\n");
  }
  if (display.empty()) GTEST_SKIP() << "no display: " << telvane::test::NoDisplayReason();
}

TEST(DesktopProgramTest, EndsFromTheViewWithTheStatusOfTheRun) {
  if (!telvane::test::NoDisplayReason().empty()) {
    GTEST_SKIP() << "no display: " << telvane::test::NoDisplayReason();
  }
  const std::string environment = "DISPLAY=" + telvane::test::TestDisplay();
  struct Case {
    const char* arguments;
    int status;
    const char* output;
  } cases[] = {
      {"run 0", 0, "progress window shown\nprogress window gone\nview destroyed\n"},
      {"run 2", 2, "progress window shown\nprogress window gone\nview destroyed\n"},
      // The failed run's progress window is still up when the process ends.
      {"fail", 1,
       "progress window shown\n"
       "box: Internal application error.\nstore in use\n"
       "main window: Telvane Windows Application - Telvan\n"
       "view destroyed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Result result = RunProgram(environment, c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.output, c.output);
  }
}

}  // namespace
