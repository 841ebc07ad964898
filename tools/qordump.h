// qordump: shows and checks what a profile store file holds, without changing
// it. The file is opened through a read-only block container, so it can be
// read while the converter has it open.
//
// Every function here takes the file as untrusted input: block lengths, counts
// and texts are checked before use, and nothing is read outside a block.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace telvane::qordump {

// Exit statuses of the tool and results of the functions below.
enum Status : int {
  kOk = 0,          // done; for the check: the file is sound
  kProblems = 1,    // the check found problems; a dump: the person asked for is not there
  kUnreadable = 2,  // the file cannot be read (for a dump also: not a store file),
                    // or the output cannot be written
  kUsage = 64,      // bad command line
};

// One stored block, its bytes as read.
struct StoredBlock {
  std::string name;
  std::uint32_t id = 0;
  std::vector<std::uint8_t> bytes;
};

// Everything a store file holds, read once.
struct StoreImage {
  std::vector<StoredBlock> blocks;  // ordered by name and identifier

  const StoredBlock* Find(const std::string& name, std::uint32_t id) const;
};

enum class LoadResult { kLoaded, kUnreadable, kNotAStore };

// Reads every block of the file through a read-only container. `why` names
// the file and the cause when the result is not kLoaded.
LoadResult LoadStore(const std::string& path, StoreImage& image, std::string& why);

// The problems of a store, one line each, in a fixed order; empty when sound.
std::vector<std::string> FindProblems(const StoreImage& image);

struct DumpOptions {
  bool json = false;
  std::optional<std::uint32_t> person;  // only this person's blocks
};

// Writes the directory and every person's counts and records, for reading or
// as one JSON document. Returns kOk, or kProblems when `options.person` names
// an identifier with no block at all.
int DumpImage(const StoreImage& image, const DumpOptions& options, std::ostream& out,
              std::ostream& err);
// The blocks with name, identifier and length; with `options.person` only those
// under that identifier, and kProblems when there are none.
int ListImageBlocks(const StoreImage& image, const DumpOptions& options, std::ostream& out,
                    std::ostream& err);

// The tool's modes on a file. Output goes to `out`, failures to `err`; the
// result is the exit status.
// CheckStore: one line per problem (or "sound"), kOk, kProblems, or kUnreadable
// when the file cannot be read. A file that is readable but no store file is a
// problem ("not a store file: ...").
int CheckStore(const std::string& path, std::ostream& out, std::ostream& err);
int CheckStore(const std::string& path, std::ostream& out);  // failures to `out` too
int DumpStore(const std::string& path, const DumpOptions& options, std::ostream& out,
              std::ostream& err);
int ListBlocks(const std::string& path, const DumpOptions& options, std::ostream& out,
               std::ostream& err);

// The functions above throw only for failures of the surroundings: no memory,
// or no Windows-1252 conversion in the C library (std::runtime_error).

// The whole command line (argv[0] is ignored); such a failure gives kUnreadable.
int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace telvane::qordump
