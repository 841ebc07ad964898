// telvane_bench: runs the converter on the benchmark's source databases and
// measures it against its floors.
//
// For every source it generates the database and its DSN file, runs the
// converter (build/telvane) as a process several times on a new store, and
// takes the median wall time, CPU time (user + system) and peak resident
// memory from wait4; one more run under the driver manager's trace counts
// the queries and connections. It runs both floors (telvane_floor) as often
// and prints the ratio run / (read floor + write floor). Before the sources
// it measures the start-up cost alone: the empty run, with no source and no
// morlex.ini, which ends at its first box. Prints one table and writes the
// figures as JSON.
//
// Usage: telvane_bench [--runs N] [--sources a,b,...] [--bin DIR] [--out DIR]
//                      [--program telvane|replay] [--startup-only]
//   --program replay runs telvane_store_replay (the store calls alone, the
//   source read with SQLite directly) instead of the converter.
//   --startup-only measures the empty run and no source.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/source_gen.h"

extern char** environ;

namespace fs = std::filesystem;
using nlohmann::json;
using telvane::bench::SourceShape;

namespace {

struct Options {
  int runs = 5;
  std::vector<std::string> sources;
  fs::path bin = "build";
  fs::path out = "build/bench";
  bool replay = false;
  bool startupOnly = false;
};

struct ProcessResult {
  int status = -1;  // exit status, or -1 when killed by a signal
  double wallMs = 0;
  double cpuMs = 0;
  double peakRssMiB = 0;
  std::string output;  // standard output
};

// Runs argv with the environment changed by `env` (empty value: removed),
// standard input from /dev/null, standard output to outFile, standard error
// to errFile.
ProcessResult Run(const std::vector<std::string>& argv,
                  const std::map<std::string, std::string>& env, const fs::path& outFile,
                  const fs::path& errFile) {
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (env.count(entry.substr(0, entry.find('='))) == 0) environment.push_back(entry);
  }
  for (const auto& [k, v] : env) {
    if (!v.empty()) environment.push_back(k + "=" + v);
  }
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("wait4 failed");
  const auto end = std::chrono::steady_clock::now();

  ProcessResult r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.wallMs = std::chrono::duration<double, std::milli>(end - start).count();
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  r.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
  r.peakRssMiB = usage.ru_maxrss / 1024.0;  // KiB on Linux
  std::ifstream o(outFile);
  std::stringstream text;
  text << o.rdbuf();
  r.output = text.str();
  return r;
}

std::string ReadText(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Calls that began, by driver manager source file ("SQLExecDirect.c"), in a
// trace of the unixODBC driver manager: each call is a header line naming
// the file, followed by a line "Entry:".
std::map<std::string, long> CountTracedCalls(const fs::path& trace) {
  std::map<std::string, long> calls;
  std::ifstream in(trace);
  std::string line, previous;
  while (std::getline(in, line)) {
    if (line.find("Entry:") != std::string::npos && previous.rfind("[ODBC]", 0) == 0) {
      // [ODBC][pid][time][SQLExecDirect.c][line]
      std::vector<std::string> parts;
      std::size_t at = 0;
      while ((at = previous.find('[', at)) != std::string::npos) {
        const std::size_t close = previous.find(']', at);
        if (close == std::string::npos) break;
        parts.push_back(previous.substr(at + 1, close - at - 1));
        at = close;
      }
      if (parts.size() >= 4) ++calls[parts[3]];
    }
    previous = line;
  }
  return calls;
}

// The driver line of SQLite3 from the system's odbcinst.ini.
std::string SystemDriverLine() {
  std::ifstream in("/etc/odbcinst.ini");
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') inSection = line == "[SQLite3]";
    if (inSection && line.rfind("Driver=", 0) == 0) return line;
  }
  return "Driver=libsqlite3odbc.so";
}

std::string Machine(const char* key) {
  if (std::strcmp(key, "cpu") == 0) {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    }
  }
  return "";
}

// The file system the figures were taken on: "<device> <type>" of the mount
// that holds `dir`.
std::string Disk(const fs::path& dir) {
  const std::string path = fs::weakly_canonical(dir).string();
  std::ifstream in("/proc/mounts");
  std::string device, mount, type, rest, best, bestMount;
  while (in >> device >> mount >> type && std::getline(in, rest)) {
    const bool under =
        path == mount || mount == "/" || (path.rfind(mount, 0) == 0 && path[mount.size()] == '/');
    if (under && mount.size() >= bestMount.size()) {
      bestMount = mount;
      best = device + " " + type;
    }
  }
  return best;
}

// The median time of a 4 KiB write followed by fdatasync in `dir`: what one
// durable commit costs at least on this disk.
double SyncMs(const fs::path& dir) {
  const fs::path probe = dir / "sync.probe";
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return 0;
  std::vector<double> times;
  const std::vector<char> page(4096, 'x');
  for (int i = 0; i < 50; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (pwrite(fd, page.data(), page.size(), static_cast<off_t>(i) * 4096) < 0 ||
        fdatasync(fd) != 0)
      break;
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  close(fd);
  fs::remove(probe);
  return Median(times);
}

struct SourceFigures {
  SourceShape shape;
  std::int64_t rows = 0;
  std::vector<double> wall, cpu, rss, readFloor, writeFloor;
  std::vector<double> dryWall;  // the same conversion as a dry run
  long queries = -1, connections = -1;
  int exitStatus = 0;
  std::uintmax_t storeBytes = 0;
  double Ratio() const {
    const double floor = Median(readFloor) + Median(writeFloor);
    return floor > 0 ? Median(wall) / floor : 0;
  }
};

SourceFigures Measure(const SourceShape& shape, const Options& opt) {
  SourceFigures f;
  f.shape = shape;
  const fs::path dir = fs::absolute(opt.out / shape.name);
  fs::create_directories(dir / "config");
  fs::create_directories(dir / "user");
  fs::create_directories(dir / "trace");
  const fs::path db = dir / "source.db", ini = dir / "odbc.ini";
  const fs::path store = dir / "user" / "profiles.qor";
  f.rows = telvane::bench::GenerateSource(db, shape);
  telvane::bench::WriteDsnFile(ini, db);
  std::ofstream(dir / "config" / "morlex.ini")
      << "[Calvendra]\nuser_dir=" << (dir / "user").string() << "\n";
  std::ofstream(dir / "trace" / "odbcinst.ini")
      << "[ODBC]\nTrace=Yes\nTraceFile=" << (dir / "trace" / "sql.log").string() << "\n\n"
      << "[SQLite3]\n"
      << SystemDriverLine() << "\n";

  const std::map<std::string, std::string> env = {
      {"XDG_CONFIG_HOME", (dir / "config").string()},
      {"ODBCINI", ini.string()},
      {"TELVANE_UI", "terminal"},
  };
  const std::vector<std::string> program =
      opt.replay ? std::vector<std::string>{(opt.bin / "telvane_store_replay").string(),
                                            db.string(), store.string()}
                 : std::vector<std::string>{(opt.bin / "telvane").string()};
  auto runOnce = [&](const std::map<std::string, std::string>& e, bool dryRun = false) {
    fs::remove(store);
    std::vector<std::string> argv = program;
    if (dryRun) argv.push_back("--dry-run");
    ProcessResult r = Run(argv, e, dir / "run.out", dir / "run.err");
    // 2: converted, but the report lists something stored differently or
    // left out (persons beyond the directory's 24, as a source of more
    // persons must give; texts cut to their fields).
    const bool expected = r.status == 0 || (r.status == 2 && !opt.replay);
    if (!expected) {
      throw std::runtime_error(shape.name + ": " + program[0] + " exited with " +
                               std::to_string(r.status) + ": " + ReadText(dir / "run.err"));
    }
    return r;
  };

  for (int i = 0; i < opt.runs; ++i) {
    // Taken in turn, so that both see the same load of the machine.
    if (!opt.replay) f.dryWall.push_back(runOnce(env, true).wallMs);
    const ProcessResult r = runOnce(env);
    f.wall.push_back(r.wallMs);
    f.cpu.push_back(r.cpuMs);
    f.rss.push_back(r.peakRssMiB);
    f.exitStatus = r.status;
  }
  f.storeBytes = fs::file_size(store);

  const fs::path floorProgram = opt.bin / "telvane_floor";
  for (int i = 0; i < opt.runs; ++i) {
    auto ms = [&](const ProcessResult& r, const char* which) {
      double seconds = 0;
      if (r.status != 0 || std::sscanf(r.output.c_str(), "%lf", &seconds) != 1) {
        throw std::runtime_error(shape.name + ": the " + which +
                                 " floor failed: " + ReadText(dir / "floor.err"));
      }
      return seconds * 1e3;
    };
    f.readFloor.push_back(ms(
        Run({floorProgram.string(), "read"}, env, dir / "floor.out", dir / "floor.err"), "read"));
    f.writeFloor.push_back(
        ms(Run({floorProgram.string(), "write", store.string(), (dir / "floor.qor").string()}, env,
               dir / "floor.out", dir / "floor.err"),
           "write"));
  }

  if (!opt.replay) {
    // Counted apart: the trace slows every call down.
    fs::remove(dir / "trace" / "sql.log");
    auto traced = env;
    traced["ODBCSYSINI"] = (dir / "trace").string();
    runOnce(traced);
    const auto calls = CountTracedCalls(dir / "trace" / "sql.log");
    auto count = [&](const char* file) {
      const auto it = calls.find(file);
      return it == calls.end() ? 0L : it->second;
    };
    f.queries = count("SQLExecDirect.c") + count("SQLExecute.c");
    f.connections =
        count("SQLDriverConnect.c") + count("SQLConnect.c") + count("SQLBrowseConnect.c");
  }
  return f;
}

// The empty run: no data source and no morlex.ini, so the converter starts,
// says in its box (written as text: TELVANE_UI=terminal) that the file is
// missing and ends with status 1. What is left is the cost of starting the
// process, loading its libraries and setting up the framework.
struct StartupFigures {
  std::vector<double> wall, cpu, rss;
};

StartupFigures MeasureStartup(const Options& opt) {
  const fs::path dir = fs::absolute(opt.out / "startup");
  fs::create_directories(dir / "config");
  fs::remove(dir / "config" / "morlex.ini");
  const std::map<std::string, std::string> env = {
      {"XDG_CONFIG_HOME", (dir / "config").string()},
      {"ODBCINI", (dir / "no-odbc.ini").string()},
      {"TELVANE_UI", "terminal"},
  };
  const std::string program = (opt.bin / "telvane").string();
  StartupFigures f;
  for (int i = 0; i < opt.runs; ++i) {
    const ProcessResult r = Run({program}, env, dir / "run.out", dir / "run.err");
    const std::string err = ReadText(dir / "run.err");
    if (r.status != 1 || err.find("morlex.ini") == std::string::npos) {
      throw std::runtime_error("the empty run of " + program + " exited with " +
                               std::to_string(r.status) +
                               " without saying that morlex.ini is missing: " + err);
    }
    f.wall.push_back(r.wallMs);
    f.cpu.push_back(r.cpuMs);
    f.rss.push_back(r.peakRssMiB);
  }
  return f;
}

json ToJson(const StartupFigures& f) {
  return json{
      {"run_wall_ms", {{"median", Median(f.wall)}, {"all", f.wall}}},
      {"run_cpu_ms", {{"median", Median(f.cpu)}, {"all", f.cpu}}},
      {"peak_rss_mib",
       {{"median", Median(f.rss)}, {"max", *std::max_element(f.rss.begin(), f.rss.end())}}},
  };
}

json ToJson(const SourceFigures& f) {
  const SourceShape& s = f.shape;
  return json{
      {"source", s.name},
      {"persons", s.persons},
      {"per_person",
       {{"contacts", s.contacts},
        {"conditions", s.conditions},
        {"drug_allergies", s.allergies},
        {"medications", s.medications},
        {"vaccinations", s.vaccinations}}},
      {"rows", f.rows},
      {"exit_status", f.exitStatus},
      {"run_wall_ms", {{"median", Median(f.wall)}, {"all", f.wall}}},
      {"run_cpu_ms", {{"median", Median(f.cpu)}, {"all", f.cpu}}},
      {"peak_rss_mib",
       {{"median", Median(f.rss)}, {"max", *std::max_element(f.rss.begin(), f.rss.end())}}},
      {"queries", f.queries},
      {"connections", f.connections},
      {"store_bytes", f.storeBytes},
      {"read_floor_ms", {{"median", Median(f.readFloor)}, {"all", f.readFloor}}},
      {"write_floor_ms", {{"median", Median(f.writeFloor)}, {"all", f.writeFloor}}},
      {"ratio", f.Ratio()},
      {"dry_run_wall_ms",
       f.dryWall.empty() ? json(nullptr) : json{{"median", Median(f.dryWall)}, {"all", f.dryWall}}},
  };
}

void PrintTable(const std::vector<SourceFigures>& all, int runs) {
  std::printf("median of %d runs; ratio = run wall / (read floor + write floor)\n\n", runs);
  std::printf("%-9s %7s %7s %10s %10s %8s %8s %6s %9s %9s %9s %8s %8s\n", "source", "persons",
              "rows", "run ms", "cpu ms", "rss MiB", "queries", "conns", "store KiB", "read ms",
              "write ms", "ratio", "dry ms");
  for (const SourceFigures& f : all) {
    auto count = [](long n) { return n < 0 ? std::string("-") : std::to_string(n); };
    std::printf("%-9s %7d %7lld %10.1f %10.1f %8.1f %8s %6s %9.0f %9.1f %9.1f %8.1f %8.1f\n",
                f.shape.name.c_str(), f.shape.persons, static_cast<long long>(f.rows),
                Median(f.wall), Median(f.cpu), *std::max_element(f.rss.begin(), f.rss.end()),
                count(f.queries).c_str(), count(f.connections).c_str(), f.storeBytes / 1024.0,
                Median(f.readFloor), Median(f.writeFloor), f.Ratio(), Median(f.dryWall));
  }
}

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
      return argv[++i];
    };
    if (a == "--runs") {
      o.runs = std::max(1, std::atoi(value().c_str()));
    } else if (a == "--sources") {
      std::stringstream list(value());
      for (std::string s; std::getline(list, s, ',');) o.sources.push_back(s);
    } else if (a == "--bin") {
      o.bin = value();
    } else if (a == "--out") {
      o.out = value();
    } else if (a == "--startup-only") {
      o.startupOnly = true;
    } else if (a == "--program") {
      const std::string p = value();
      if (p != "telvane" && p != "replay") throw std::runtime_error("--program telvane|replay");
      o.replay = p == "replay";
    } else {
      throw std::runtime_error("unknown argument " + a +
                               "; usage: telvane_bench [--runs N] [--sources a,b] [--bin DIR]"
                               " [--out DIR] [--program telvane|replay] [--startup-only]");
    }
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options opt = Parse(argc, argv);
    std::vector<SourceShape> shapes;
    for (const SourceShape& s : telvane::bench::StandardShapes()) {
      if (opt.sources.empty() ||
          std::find(opt.sources.begin(), opt.sources.end(), s.name) != opt.sources.end()) {
        shapes.push_back(s);
      }
    }
    if (shapes.empty()) throw std::runtime_error("no such source");
    if (opt.startupOnly) shapes.clear();
    fs::create_directories(opt.out);
    json startup = nullptr;
    StartupFigures start;
    if (!opt.replay) {
      std::fprintf(stderr, "empty run...\n");
      start = MeasureStartup(opt);
      startup = ToJson(start);
    }
    std::vector<SourceFigures> all;
    json sources = json::array();
    for (const SourceShape& s : shapes) {
      std::fprintf(stderr, "%s...\n", s.name.c_str());
      all.push_back(Measure(s, opt));
      sources.push_back(ToJson(all.back()));
    }
    const std::string disk = Disk(opt.out);
    const double syncMs = SyncMs(opt.out);
    std::printf("disk %s, 4 KiB write + fdatasync %.2f ms\n", disk.c_str(), syncMs);
    if (!start.wall.empty()) {
      std::printf(
          "start-up, the empty run (no source, no morlex.ini), median of %d runs: "
          "%.1f ms wall, %.1f ms cpu, %.1f MiB rss\n%s",
          opt.runs, Median(start.wall), Median(start.cpu),
          *std::max_element(start.rss.begin(), start.rss.end()), all.empty() ? "" : "\n");
    }
    if (!all.empty()) PrintTable(all, opt.runs);
    std::string command = "telvane_bench";
    for (int i = 1; i < argc; ++i) command += std::string(" ") + argv[i];
    const json doc = {
        {"program", opt.replay ? "telvane_store_replay" : "telvane"},
        {"command", command},
        {"runs", opt.runs},
        {"machine",
         {{"nproc", static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN))},
          {"cpu", Machine("cpu")},
          {"disk", disk},
          {"sync_ms", syncMs}}},
        {"startup", startup},
        {"sources", sources},
    };
    const fs::path jsonPath = opt.out / "results.json";
    std::ofstream(jsonPath) << doc.dump(2) << "\n";
    std::printf("\nfigures: %s\n", jsonPath.c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "telvane_bench: %s\n", e.what());
    return 1;
  }
}
