// The block-file and memory-block library beneath the profile store.
// TMemBlock is a growable block of bytes; TResourceFile a file of named
// blocks, each addressed by a name (up to 8 characters) and an unsigned 32-bit
// identifier, that reads back byte for byte what was stored, empty blocks
// included; TPath and TDisk describe where the file lives. The file is an
// SQLite database of a fixed form (store/container_format.h). Every call
// reports through its TBoolean result and the container's status, which
// keeps the first failure with a text that names the file, the cause and
// what to do; nothing throws. How the file is written and defended is told
// beside the code that does it (store/sqlite_file.cpp, store/commit.cpp,
// store/defences.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

enum TBoolean : int { False = 0, True = 1 };

enum TFileOpen : int {
  fo_open = 0,              // open an existing file only
  fo_openOrCreate = 1,      // open, creating a missing file
  fo_create = 2,            // create a new file; an existing file is not opened
  fo_createIfNotExist = 3,  // as fo_openOrCreate
};

enum TCompressionType : int { noCompression = 0, storedCompression = 1, lzw12Compression = 2 };

// A growable block of bytes; always constructed empty.
class TMemBlock {
 public:
  TMemBlock() = default;

  TBoolean APPEND(const void* data, std::int32_t length);
  // Inserts at the offset (0 to the length); what followed moves up.
  TBoolean INSERT(std::int32_t offset, const void* data, std::int32_t length);
  // Removes the bytes the block holds in the range; what followed moves down.
  TBoolean REMOVE(std::int32_t offset, std::int32_t length);
  // Copies from the offset; only bytes the block holds are copied, the rest of
  // the destination keeps its content.
  TBoolean COPYFROM(std::int32_t offset, void* destination, std::int32_t length) const;
  std::int32_t GETMEMLENGTH() const { return static_cast<std::int32_t>(bytes_.size()); }
  // Grows with zero bytes or cuts; 0 empties the block.
  TBoolean SETMEMLENGTH(std::int32_t length);

  const std::uint8_t* GetData() const { return bytes_.data(); }
  // The bytes, handed over whole; the block is empty afterwards.
  std::vector<std::uint8_t> TakeBytes() { return std::move(bytes_); }
  void GiveBytes(std::vector<std::uint8_t>&& bytes) { bytes_ = std::move(bytes); }

 private:
  std::vector<std::uint8_t> bytes_;
};

class TVrdLibClass {
 public:
  virtual ~TVrdLibClass() = default;
};

// A file path. Backslashes are directory separators and become '/'.
class TPath : public TVrdLibClass {
 public:
  explicit TPath(const char* path);
  const std::string& GetFullPath() const { return path_; }
  // The folder part, "." when the path has none.
  std::string GetDirectory() const;

 private:
  std::string path_;
};

class TStorage : public TVrdLibClass {};

// The storage a path lives on; here only the folder of the path.
class TDisk : public TStorage {
 public:
  explicit TDisk(const char* path) : folder_(TPath(path).GetDirectory()) {}
  const std::string& GetFolder() const { return folder_; }

 private:
  std::string folder_;
};

// What state a container is in. A container that is not rs_ok stays so: the
// first failure is kept with its text. After a failed read or write the
// container changes nothing more in the file, so that the file holds exactly
// the calls that completed before the failure (a directory written later must
// not list what a failed write left out); it still reads.
enum TResourceStatus : int {
  rs_ok = 0,
  rs_notOpened = 1,  // missing, unreadable or not a block file; left unchanged
  rs_inUse = 2,      // another container holds the file for exclusive use
  rs_failed = 3,     // a read or write on the open file failed
};

// The status of a container and of each step inside it: rs_ok until a
// failure, then the first failure with its text, which later ones do not
// replace. The text is the subject (the file's path), ": " and what is wrong.
class TResourceState {
 public:
  explicit TResourceState(std::string subject = {}) : subject_(std::move(subject)) {}

  // Keeps the failure when it is the first; always False, for `return Fail(...)`.
  TBoolean Fail(TResourceStatus status, const std::string& what) {
    if (status_ == rs_ok) {
      status_ = status;
      what_ = what;
      text_ = subject_ + ": " + what;
    }
    return False;
  }
  bool Failed() const { return status_ != rs_ok; }
  TResourceStatus GetStatus() const { return status_; }
  // Empty while rs_ok; otherwise the subject and what is wrong.
  const std::string& GetText() const { return text_; }
  // What is wrong, without the subject.
  const std::string& GetWhat() const { return what_; }

 private:
  std::string subject_;
  TResourceStatus status_ = rs_ok;
  std::string what_;
  std::string text_;
};

// One stored block as listed by ENUMRESOURCEBLOCKS.
struct TResourceBlockInfo {
  std::string name;
  std::uint32_t id = 0;
  std::int32_t length = 0;
};

// A file of named blocks.
class TResourceFile : public TVrdLibClass {
 public:
  // Flags, the constructor's 32-bit number.
  // Read only: nothing is created or written; other writers may have the
  // file open. With kHoldChanges writes are held in memory as usual, and
  // COMMIT refuses to write them (a look at what a change would do). With
  // kExclusive the lock is taken too, on a read-only descriptor.
  static constexpr std::uint32_t kReadOnly = 0x1;
  // Exclusive: a second exclusive container on the same file, in this process
  // or another, is refused (rs_inUse) until this one is destroyed. The lock is
  // advisory and dies with the process; plain readers are not stopped. While
  // the file does not exist the lock is on its folder, and so it also refuses
  // an exclusive opener of another missing file in that folder.
  static constexpr std::uint32_t kExclusive = 0x2;
  // Hold: every block write and removal is kept in memory, where this
  // container's reads see it, and reaches the file only at COMMIT, all at
  // once. Until then the file (and whatever lies beside it) stays byte for
  // byte as it was, and a missing file is not created; so it stays when the
  // container is destroyed without COMMIT. With kExclusive the lock is held
  // from the constructor on. After a COMMIT changes are held again.
  static constexpr std::uint32_t kHoldChanges = 0x4;
  // In memory: no file at all. The container starts empty, holds every
  // change as kHoldChanges does, never looks at or touches a file (the
  // path only names it in messages), and COMMIT refuses to write. A
  // conversion into a new, empty store that is only looked at.
  static constexpr std::uint32_t kInMemory = 0x8;

  // The largest block the profile store writes (its lists stay below 64 KiB
  // plus one record); SQLite refuses a longer value, read or written.
  static constexpr std::int32_t kLargestBlock = 128 * 1024;

  // fileName: the file's path (backslashes allowed); when null the path of
  // `path` is used. `path` and `disk` may be destroyed when the constructor
  // returns. `text` is unused. Every file operation of the container, and
  // SQLite's on its files, goes through the default file system at the time
  // of construction (platform/file_system.h), which must outlive the
  // container. Without kHoldChanges every write is committed and durable
  // against a crash of the program when its call returns.
  TResourceFile(const char* fileName, TPath* path, TDisk* disk, TFileOpen mode, std::uint32_t flags,
                const char* text);
  ~TResourceFile() override;
  TResourceFile(const TResourceFile&) = delete;
  TResourceFile& operator=(const TResourceFile&) = delete;

  TBoolean RESOURCEEXISTS(const char* name, std::uint32_t id);
  // Replaces the block's content with the stored bytes; empty when there is
  // no such block or the read fails.
  TBoolean GETRESOURCEBLOCK(TMemBlock& block, const char* name, std::uint32_t id);
  // Stores the bytes, replacing a stored block or creating one.
  TBoolean SETRESOURCEBLOCK(const TMemBlock& block, const char* name, std::uint32_t id);
  // As above; a held write takes the block's bytes over instead of copying
  // them (the block is empty afterwards).
  TBoolean SETRESOURCEBLOCK(TMemBlock&& block, const char* name, std::uint32_t id);
  // For an edit in place: as GETRESOURCEBLOCK, but a held block's bytes are
  // moved into `block` rather than copied, and until the edited block is
  // given back with SETRESOURCEBLOCK the container holds it as empty.
  TBoolean GETRESOURCEBLOCKFOREDIT(TMemBlock& block, const char* name, std::uint32_t id);
  // As SETRESOURCEBLOCK; blocks are always stored uncompressed.
  TBoolean ADDRESOURCEBLOCK(const TMemBlock& block, const char* name, std::uint32_t id,
                            TCompressionType compression);
  // Removes the block if there is one (True also when there was none).
  TBoolean REMOVERESOURCEBLOCK(const char* name, std::uint32_t id);
  // Every stored block, ordered by name and identifier.
  TBoolean ENUMRESOURCEBLOCKS(std::vector<TResourceBlockInfo>& blocks);
  // The highest identifier under which a block is stored or held, leaving
  // out the one block named; nullopt when there is no other block.
  TBoolean HighestIdentifier(std::optional<std::uint32_t>& highest, const char* exceptName,
                             std::uint32_t exceptId);

  // Writes every held change to the file in one atomic step and makes it
  // durable. True when all of them reached the file; False (status
  // rs_failed with why) when none did: the file is then as it was. Without
  // kHoldChanges there is nothing held and it returns True while rs_ok.
  // A failed COMMIT drops what it had not written, and the container is
  // failed from then on. On a missing file it creates the file even with
  // nothing held.
  TBoolean COMMIT();
  // Whether the file existed when the container was constructed.
  bool FileExisted() const { return existed_; }

  TBoolean IsOpen() const;
  // A container that is not rs_ok stays so. After a failed read or write it
  // changes nothing more in the file, so that the file holds exactly the
  // calls that completed before the failure (a directory written later must
  // not list what a failed write left out); it still reads.
  TResourceStatus GetStatus() const { return state_.GetStatus(); }
  // Empty while rs_ok; otherwise the path and what is wrong.
  const std::string& GetStatusText() const { return state_.GetText(); }
  const std::string& GetPath() const { return path_; }

 private:
  // The file as SQLite has it open, with its handle and lock (sqlite_file.h).
  class SqliteFile;
  // The held changes by name and identifier: the bytes to store, or nullopt
  // for a removal. Ordered as ENUMRESOURCEBLOCKS lists blocks.
  using Held =
      std::map<std::pair<std::string, std::uint32_t>, std::optional<std::vector<std::uint8_t>>>;

  TBoolean Fail(TResourceStatus status, const std::string& what) {
    return state_.Fail(status, what);
  }
  TBoolean Write(const TMemBlock& block, const char* name, std::uint32_t id,
                 TMemBlock* taken = nullptr);
  // The held change of a block; null when none is held.
  const std::optional<std::vector<std::uint8_t>>* FindHeld(const char* name,
                                                           std::uint32_t id) const;

  std::string path_;
  bool readOnly_ = false;
  bool existed_ = false;
  bool hold_ = false;
  Held held_;
  TResourceState state_{path_};
  std::unique_ptr<SqliteFile> db_;
};
