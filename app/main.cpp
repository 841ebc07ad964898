// The converter's entry point: the options that end before any conversion,
// then the application. The desktop presentation is the module loaded when
// the desktop is chosen (framework/desktop_module.h).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/resources.h"
#include "app/telvane_app.h"
#include "framework/desktop_module.h"
#include "platform/arguments.h"
#include "platform/console_text.h"
#include "platform/interrupt.h"
#include "platform/private_file.h"
#include "platform/standard_streams.h"
#include "source/data_source.h"

namespace {

constexpr const char kUsage[] =
    "Usage: telvane [--dry-run | --verify] [--connect \"<connection string>\" | --connect @FILE] | --help | --version\n"
    "Converts the personal profiles of the earlier edition's database, read over ODBC from the\n"
    "data source \"" TELVANE_DATA_SOURCE
    "\", into profiles.qor in the folder that morlex.ini\n"
    "names (key user_dir in the section [Calvendra]), and writes the conversion report\n"
    "telvane-report.txt beside it. It needs no input; arguments that are no option are ignored.\n"
    "\n"
    "  -n, --dry-run  do everything a conversion does, checks and report included, and show\n"
    "                 the report, but store nothing and write no file; it ends with the\n"
    "                 status the conversion would end with\n"
    "  --verify       convert nothing: compare the store with what converting the source into\n"
    "                 a new, empty store gives, person by person and field by field, list each\n"
    "                 difference, and write no file; status 0 the store holds every person of\n"
    "                 the source as converted, 2 it differs or lacks a person, 1 it could not\n"
    "                 be compared\n"
    "  --connect \"<connection string>\"\n"
    "                 read the tables through this ODBC connection string instead of the data\n"
    "                 source, for example\n"
    "                   --connect \"Driver={Microsoft Access Driver (*.mdb)};DBQ=C:\\Old\\health.mdb\"\n"
    "                   --connect \"Driver=SQLite3;Database=/home/me/copy.db\"\n"
    "                 (a password, PWD=, is never shown)\n"
    "  --connect @FILE\n"
    "                 the connection string is the one line of FILE, which no one but you\n"
    "                 may read or change; other users can see a command line, so keep a\n"
    "                 string with a password in such a file\n"
    "  --help         show this text and end\n"
    "  --version      show the version and end\n"
    "\n"
    "Exit status: 0 everything was stored as it was read; 2 the conversion is stored, but the\n"
    "report lists what was stored differently or left out; 1 nothing was converted or changed\n"
    "(the message says why).\n";

// The connection string an argument of --connect gives: the text itself, or
// with a leading "@" the text of that file, which only its owner may read.
// False with the reason on standard error.
bool TakeConnectString(const char* argument, std::string& connect) {
  if (argument[0] == '@') {
    if (const telvane::platform::FileError error =
            telvane::platform::ReadPrivateFile(argument + 1, connect)) {
      std::fprintf(
          stderr,
          "telvane: the connection string cannot be taken from %s: %s\nNothing was converted.\n",
          argument + 1, error.text.c_str());
      return false;
    }
    // As a Windows editor may save it: led by a UTF-8 byte-order mark, which
    // is no part of the string; UTF-16 is no text the driver manager takes.
    if (connect.rfind("\xEF\xBB\xBF", 0) == 0) connect.erase(0, 3);
    if (connect.rfind("\xFF\xFE", 0) == 0 || connect.rfind("\xFE\xFF", 0) == 0) {
      std::fprintf(stderr,
                   "telvane: %s is saved as UTF-16; save it as UTF-8 or ANSI text.\nNothing was "
                   "converted.\n",
                   argument + 1);
      return false;
    }
    const std::size_t first = connect.find_first_not_of(" \t\r\n");
    const std::size_t last = connect.find_last_not_of(" \t\r\n");
    connect = first == std::string::npos ? std::string() : connect.substr(first, last - first + 1);
    if (connect.find_first_of("\r\n") != std::string::npos) {
      std::fprintf(stderr,
                   "telvane: %s holds more than one line; write the connection string on one "
                   "line.\nNothing was converted.\n",
                   argument + 1);
      return false;
    }
  } else {
    connect = argument;
  }
  if (connect.find_first_not_of(" \t") == std::string::npos) {
    std::fprintf(stderr, "telvane: --connect was given no connection string\n%s", kUsage);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any file is opened: with standard output closed the store would
  // otherwise be opened as descriptor 1 and get the progress text.
  if (!telvane::platform::EnsureStandardStreams()) return 1;
  // From the start: an interrupt request is then noted, and acted upon where
  // the conversion can stop without harm, instead of ending the process.
  telvane::platform::InstallInterruptHandlers();
  // In UTF-8 on every system (on Windows from the UTF-16 command line).
  const std::vector<std::string> args = telvane::platform::ProgramArguments(argc, argv);
  std::vector<char*> argp;
  for (const std::string& arg : args) argp.push_back(const_cast<char*>(arg.c_str()));
  argp.push_back(nullptr);
  for (std::size_t i = 1; i < args.size(); ++i) {
    const char* arg = argp[i];
    if (std::strcmp(arg, "--help") == 0) {
      return telvane::platform::PutText(stdout, kUsage) && std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (std::strcmp(arg, "--version") == 0) {
      return telvane::platform::PutText(stdout, "telvane " TELVANE_VERSION "\n") &&
                     std::fflush(stdout) == 0
                 ? 0
                 : 1;
    }
    if (std::strcmp(arg, "--dry-run") == 0 || std::strcmp(arg, "-n") == 0) {
      theApp.m_runOptions.dryRun = true;
      continue;
    }
    if (std::strcmp(arg, "--verify") == 0) {
      theApp.m_runOptions.verify = true;
      continue;
    }
    if (std::strcmp(arg, "--connect") == 0 || std::strncmp(arg, "--connect=", 10) == 0) {
      const char* value = arg[9] == '=' ? arg + 10 : (i + 1 < args.size() ? argp[++i] : nullptr);
      // A connection string never starts with "-": that is the next option.
      if (value == nullptr || value[0] == '-') {
        std::fprintf(stderr, "telvane: --connect was given no connection string\n%s", kUsage);
        return 1;
      }
      if (!theApp.m_runOptions.connect.empty()) {
        std::fprintf(stderr, "telvane: --connect was given more than once\n%s", kUsage);
        return 1;
      }
      if (!TakeConnectString(value, theApp.m_runOptions.connect)) return 1;
      continue;
    }
    // A mistyped option must never start a conversion.
    if (arg[0] == '-') {
      telvane::platform::PutText(stderr,
                                 std::string("telvane: unknown option \"") + arg + "\"\n" + kUsage);
      return 1;
    }
  }
  // A verification stores nothing anyway: asking for both is a mistake about one of them.
  if (theApp.m_runOptions.verify && theApp.m_runOptions.dryRun) {
    std::fprintf(stderr,
                 "telvane: --verify and --dry-run cannot be given together: a verification writes "
                 "nothing anyway\n%s",
                 kUsage);
    return 1;
  }
  // A presentation linked into the program (the Windows build's windows)
  // registered itself before main(); elsewhere the desktop is the module.
  if (!DesktopPresentationRegistered()) RegisterDesktopPresentation(&LoadDesktopModule);
  return AfxWinMain(static_cast<int>(args.size()), argp.data(), &TelvaneResources());
}
