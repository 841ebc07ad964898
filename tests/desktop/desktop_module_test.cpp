// build/telvane as a process on the test display: it loads its desktop
// module from beside itself and shows its windows; with the module moved
// away, unloadable or built for another interface it uses the terminal and
// one line names the file and the loader's reason. Each run is the empty
// run (no morlex.ini): a box, which the terminal writes as text.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/desktop_module.h"
#include "tests/desktop/desktop_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const char kBoxCaption[] = "Personal Profile Conversion";
const char kNoMorlexIni[] = "The folder of your Calvendra data is not known";

std::string ReadText(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// build/telvane (or a copy) started on the test display with no
// morlex.ini, its output going to files in `dir`.
pid_t Start(const fs::path& program, const fs::path& dir) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (name != "TELVANE_UI" && name != "XDG_CONFIG_HOME" && name != "WAYLAND_DISPLAY") {
      env.push_back(entry);
    }
  }
  env.push_back("XDG_CONFIG_HOME=" + (dir / "no-config").string());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string out = (dir / "out").string(), err = (dir / "err").string();
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0) _exit(126);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  return pid;
}

// The exit status of `pid`, or -1 when it did not exit by itself within a
// minute (it is killed then).
int Finish(pid_t pid) {
  int status = 0;
  for (int i = 0; i < 600; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

// The title of a window shown directly on the root of `display` equal to
// `title`, in any client's window.
bool WindowShown(const std::string& display, const std::string& title) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  bool found = false;
  if (xcb_connection_has_error(c) == 0) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr);
    if (tree != nullptr) {
      const xcb_window_t* children = xcb_query_tree_children(tree);
      for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        const bool viewable =
            attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (!viewable) continue;
        xcb_get_property_reply_t* name =
            xcb_get_property_reply(c,
                                   xcb_get_property(c, 0, children[i], XCB_ATOM_WM_NAME,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                                   nullptr);
        if (name != nullptr) {
          const std::string text(static_cast<const char*>(xcb_get_property_value(name)),
                                 xcb_get_property_value_length(name));
          found = text == title;
        }
        std::free(name);
      }
    }
    std::free(tree);
  }
  xcb_disconnect(c);
  return found;
}

// What the loader itself says about `path`.
std::string LoaderReason(const fs::path& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_EQ(handle, nullptr) << path << " loads in the test";
  const char* e = dlerror();
  return e != nullptr ? e : "";
}

class DesktopModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!telvane::test::NoDisplayReason().empty()) {
      GTEST_SKIP() << "no display: " << telvane::test::NoDisplayReason();
    }
    // A folder of each test's own: ctest runs them at the same time.
    dir_ = fs::path(TELVANE_TEST_SCRATCH) / "desktop-module" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "bin");
  }
  fs::path dir_;
};

TEST_F(DesktopModuleTest, TheProgramShowsItsWindowsThroughTheModuleBesideIt) {
  const pid_t pid = Start(TELVANE_PROGRAM, dir_);
  ASSERT_GT(pid, 0);
  bool shown = false;
  for (int i = 0; i < 600 && !shown; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    shown = WindowShown(telvane::test::TestDisplay(), kBoxCaption);
    int status = 0;
    if (!shown && waitpid(pid, &status, WNOHANG) == pid) break;  // it ended without windows
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  EXPECT_TRUE(shown) << "no window \"" << kBoxCaption << "\" appeared; it wrote:\n"
                     << ReadText(dir_ / "out") << ReadText(dir_ / "err");
  EXPECT_EQ(ReadText(dir_ / "out"), "");
  EXPECT_EQ(ReadText(dir_ / "err").find("using the terminal"), std::string::npos)
      << ReadText(dir_ / "err");
}

TEST_F(DesktopModuleTest, WithoutAUsableModuleTheTerminalIsUsedAndOneLineSaysWhy) {
  const fs::path program = dir_ / "bin" / "telvane";
  // Beside the program, then where an install puts it (checked by the
  // install test).
  const std::vector<std::string> places = DesktopModuleCandidates((dir_ / "bin").string());
  ASSERT_EQ(places.size(), 2u);
  const fs::path beside = places[0], installed = places[1];
  ASSERT_EQ(beside.parent_path(), dir_ / "bin");
  struct Case {
    const char* what;
    std::function<void()> prepare;
    // The line, less the loader's reason where there is one.
    std::string line;
    fs::path reason_of;  // the file whose loader's reason the line gives
  } cases[] = {
      {"moved away", [] {},
       "telvane: no desktop module was found at " + beside.string() + " nor at " +
           installed.string() + " (",
       installed},
      {"no shared object", [&] { std::ofstream(beside) << "not a module\n"; },
       "telvane: the desktop module " + beside.string() + " cannot be loaded (", beside},
      {"built for another interface",
       [&] { fs::copy_file(TELVANE_STALE_MODULE, beside); },
       "telvane: the desktop module " + beside.string() + " was built for interface " +
           std::to_string(kDesktopModuleInterface + 1) + " and this program needs interface " +
           std::to_string(kDesktopModuleInterface),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "bin");
    fs::create_directories(dir_ / "bin");
    fs::copy_file(TELVANE_PROGRAM, program);
    c.prepare();
    std::string line = c.line;
    if (!c.reason_of.empty()) line += LoaderReason(c.reason_of) + ")";
    line += "; using the terminal.";
    const int status = Finish(Start(program, dir_));
    EXPECT_EQ(status, 1);  // the box's own status: morlex.ini is missing
    // The line first, then the box as the terminal writes it.
    const std::string err = ReadText(dir_ / "err");
    const std::string first = err.substr(0, err.find('\n'));
    EXPECT_EQ(first.rfind(line, 0), 0u) << "expected a first line beginning with\n"
                                        << line << "\nit wrote\n"
                                        << err;
    EXPECT_NE(err.find(kNoMorlexIni, first.size()), std::string::npos) << err;
    EXPECT_EQ(err.find("telvane: ", first.size()), std::string::npos) << err;
  }
}

}  // namespace
