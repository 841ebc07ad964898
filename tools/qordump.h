// qordump: shows and checks what a profile store file holds, without changing
// it or anything beside it. The file is read one block at a time, never more
// of a block than kMaxBlockLength (kinds.h), and it can be read while the
// converter has it open.
//
// Every function here takes the file as untrusted input: block lengths, counts
// and texts are checked before use, and nothing is read outside a block.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace telvane::qordump {

// Exit statuses of the tool and results of the functions below.
enum Status : int {
  kOk = 0,          // done; for the check: the file is sound
  kProblems = 1,    // the check found problems; a dump: the person asked for is not there
  kUnreadable = 2,  // the file cannot be read (for a dump also: not a store file;
                    // also: reading it would need a change to it, such as a
                    // cut-short write to undo), or the output cannot be written
  kUsage = 64,      // bad command line
};

// One stored block: its length, and as many of its first bytes as were read.
struct StoredBlock {
  std::string name;
  std::uint32_t id = 0;
  std::vector<std::uint8_t> bytes;  // the first bytes read; the whole block in a StoreImage
  std::uint64_t length = 0;         // the whole block's length in bytes
};

// Where the blocks come from: a store file read one block at a time (see
// store_reader.h), or blocks held in memory. A source never hands out more of
// a block than was asked for. A failed read of the file throws ReadFailure.
class BlockSource {
 public:
  virtual ~BlockSource() = default;
  // How many blocks there are.
  virtual std::uint64_t Count() = 0;
  // Every block, ordered by name and identifier, with its length (`bytes`
  // empty). With `lengths` false the lengths are left 0, which is quicker.
  virtual void Visit(bool lengths, const std::function<void(const StoredBlock&)>& visit) = 0;
  // The block's length and its first `prefix` bytes (all of them when it is
  // shorter); nullopt when there is no such block.
  virtual std::optional<StoredBlock> Read(const std::string& name, std::uint32_t id,
                                          std::size_t prefix) = 0;
  // Whether a block other than the directory has this identifier.
  virtual bool HasBlocks(std::uint32_t id) = 0;
};

struct ReadFailure : std::runtime_error {
  using std::runtime_error::runtime_error;  // the path and the cause
};

// Blocks held in memory, for tests and for looking at made-up content.
struct StoreImage final : BlockSource {
  std::vector<StoredBlock> blocks;  // any order; a block's length is its bytes' size

  std::uint64_t Count() override { return blocks.size(); }
  void Visit(bool lengths, const std::function<void(const StoredBlock&)>& visit) override;
  std::optional<StoredBlock> Read(const std::string& name, std::uint32_t id,
                                  std::size_t prefix) override;
  bool HasBlocks(std::uint32_t id) override;
};

// The problems of a store, one line each, in a fixed order; returns how many.
std::size_t FindProblems(BlockSource& source,
                         const std::function<void(const std::string&)>& report);

struct DumpOptions {
  bool json = false;
  std::optional<std::uint32_t> person;  // only this person's blocks
};

// Writes the directory and every person's counts and records, for reading or
// as one JSON document, one person at a time. Returns kOk, or kProblems when
// `options.person` names an identifier with no block at all.
int DumpSource(BlockSource& source, const DumpOptions& options, std::ostream& out,
               std::ostream& err);
// The blocks with name, identifier and length; with `options.person` only those
// under that identifier, and kProblems when there are none.
int ListSourceBlocks(BlockSource& source, const DumpOptions& options, std::ostream& out,
                     std::ostream& err);

// The tool's modes on a file. Output goes to `out`, failures to `err`; the
// result is the exit status.
// CheckStore: one line per problem (or "sound"), kOk, kProblems, or kUnreadable
// when the file cannot be read (also when reading it would need a change). A file that is readable
// but no store file is a problem ("not a store file: ...").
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
