// The command line of qordump.
#include <charconv>
#include <exception>
#include <ostream>
#include <string_view>

#include "tools/qordump.h"

#ifndef QORDUMP_VERSION
// Used only if the build does not define the version itself.
#define QORDUMP_VERSION "unknown"
#endif

namespace telvane::qordump {
namespace {

// The options, the range of ID and the exit statuses repeat what Main and ParseId do, so a change
// there needs one here.
constexpr const char* kHelp =
    "Usage: qordump [--json] [--person ID] FILE\n"
    "       qordump --blocks [--json] [--person ID] FILE\n"
    "       qordump --check FILE\n"
    "       qordump --help | --version\n"
    "\n"
    "Shows what a profile store file (profiles.qor) holds, or checks that it is\n"
    "sound. The file is opened read-only and neither it nor anything beside it is\n"
    "ever changed; it can be read while the converter has it open. Texts are\n"
    "shown in UTF-8, dates as calendar dates.\n"
    "\n"
    "  FILE         the profile store file\n"
    "  --json       one JSON document instead of the form for reading\n"
    "  --person ID  only the person with this identifier (1 to 4294967295)\n"
    "  --blocks     list the stored blocks: name, identifier, length\n"
    "  --check      verify the file and print each problem on one line\n"
    "  --help       show this help\n"
    "  --version    show the version\n"
    "\n"
    "Exit status:\n"
    "  0   done; with --check: the file is sound\n"
    "  1   --check found problems (a readable file that is no store file is one);\n"
    "      --person: nothing of that person is in the file\n"
    "  2   the file cannot be read (missing, no permission, not a regular file,\n"
    "      a read failed; for a dump also: not a store file), reading it would\n"
    "      need a change (a cut-short write left its journal or log beside it),\n"
    "      or the output cannot be written\n"
    "  64  bad command line\n";

// Returns the status so that a caller can report and leave in one statement.
int Usage(std::ostream& err, const std::string& problem) {
  err << "qordump: " << problem << "\nTry 'qordump --help' for more information.\n";
  return kUsage;
}

// `from_chars` takes no leading space or sign and fails on empty text and on overflow, as with
// 4294967296. Comparing `ptr` with the end refuses "12x", and 0 is refused because it marks a free
// directory entry.
bool ParseId(std::string_view text, std::uint32_t& id) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, id);
  return ec == std::errc() && ptr == end && id != 0;
}

}  // namespace

// The first argument is skipped as the program's name. All others are parsed before any file is
// touched, so a bad command line never opens one.
int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  bool json = false, blocks = false, check = false, optionsEnded = false;
  std::optional<std::uint32_t> person;
  std::vector<std::string> files;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty argument and a lone "-" count as file names, and so does everything after "--": `--
    // --json` names a file called --json.
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      files.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      // Help and version answer at once, without looking at later arguments: `--help --bogus`
      // prints the help, while `--bogus --help` is a usage error.
      out << kHelp;
      return out ? kOk : kUnreadable;
    } else if (arg == "--version") {
      out << "qordump " << QORDUMP_VERSION << "\n";
      return out ? kOk : kUnreadable;
    } else if (arg == "--json") {
      json = true;
    } else if (arg == "--blocks") {
      blocks = true;
    } else if (arg == "--check") {
      check = true;
    } else if (arg == "--person" || arg.rfind("--person=", 0) == 0) {
      std::string value;
      if (arg == "--person") {
        // The next argument is taken as the value whatever it looks like, so `--person --json`
        // fails in ParseId instead of turning on JSON.
        if (i + 1 >= args.size()) return Usage(err, "--person needs a person identifier");
        value = args[++i];
      } else {
        // 9 is the length of "--person=". An empty rest is refused by ParseId.
        value = arg.substr(9);
      }
      std::uint32_t id = 0;
      if (!ParseId(value, id)) {
        return Usage(
            err, "--person needs a person identifier from 1 to 4294967295, not '" + value + "'");
      }
      // If the option is repeated, the last identifier counts.
      person = id;
    } else {
      return Usage(err, "unknown option '" + arg + "'");
    }
  }
  // Tested after the loop, so options may also follow FILE.
  if (files.size() != 1) {
    return Usage(err, files.empty() ? "no FILE given" : "more than one FILE given");
  }
  if (check && (json || blocks || person)) {
    return Usage(err, "--check takes no other option");
  }

  const DumpOptions options{json, person};
  int status;
  try {
    if (check) {
      status = CheckStore(files[0], out, err);
    } else if (blocks) {
      status = ListBlocks(files[0], options, out, err);
    } else {
      status = DumpStore(files[0], options, out, err);
    }
  } catch (const std::exception& e) {
    // Only the surroundings fail here (memory, the character set modules);
    // the file's content never throws.
    err << "qordump: " << e.what() << "\n";
    return kUnreadable;
  }
  // Buffered output may fail only when it is flushed, so the flush comes before the test. A failed
  // write replaces the status, even that of a check that found problems.
  out.flush();
  if (!out) {
    err << "qordump: cannot write the output\n";
    return kUnreadable;
  }
  return status;
}

}  // namespace telvane::qordump
