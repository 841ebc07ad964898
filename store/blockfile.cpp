// TPath and TResourceFile; see blockfile.h. The container's file as SQLite
// has it open is sqlite_file.h; the held changes are kept here until COMMIT.
#include "store/blockfile.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/file_system.h"
#include "platform/folder_separators.h"
#include "store/sqlite_file.h"

using telvane::platform::FileSystem;
using telvane::platform::PathFacts;
using telvane::platform::PathKind;

namespace {

// Backslashes separate folders too (the settings name folders the Windows
// way); the path is kept in the system's own form.
std::string Normalise(std::string path) { return telvane::platform::NativePath(std::move(path)); }

}  // namespace

TPath::TPath(const char* path) : path_(Normalise(path ? path : "")) {}

std::string TPath::GetDirectory() const { return telvane::platform::ParentFolder(path_); }

TResourceFile::TResourceFile(const char* fileName, TPath* path, TDisk* /*disk*/, TFileOpen mode,
                             std::uint32_t flags, const char* /*text*/)
    : path_(Normalise(fileName ? fileName
                      : path   ? path->GetFullPath()
                               : "")) {
  if (path_.empty()) {
    Fail(rs_notOpened, "no file name given");
    return;
  }
  const bool readOnly = (flags & kReadOnly) != 0;
  const bool exclusive = (flags & kExclusive) != 0;
  FileSystem& fs = telvane::platform::DefaultFileSystem();
  auto db = std::make_unique<SqliteFile>(fs, state_);
  if ((flags & kInMemory) != 0) {
    // As a held container on a missing file before its COMMIT, which is
    // refused here: no connection, no lock, nothing examined.
    hold_ = true;
    readOnly_ = true;
    db_ = std::move(db);
    return;
  }
  PathFacts st;
  bool exists = !fs.Examine(path_, true, st);
  if (!exists && exclusive && mode != fo_open) {
    // A file that does not exist has nothing to lock yet: its folder is
    // locked instead, so that a second exclusive opener is refused also
    // before the first one has made the file.
    if (!db->LockFolder(TPath(path_.c_str()).GetDirectory())) return;
    // Another container may have put the file in place and ended meanwhile.
    exists = !fs.Examine(path_, true, st);
  }
  existed_ = exists;
  if (!exists && (readOnly || mode == fo_open)) {
    Fail(rs_notOpened, "does not exist");
    return;
  }
  if (exists && mode == fo_create) {
    Fail(rs_notOpened, "already exists");
    return;
  }
  if (exists && st.kind != PathKind::kFile) {
    Fail(rs_notOpened, "is not a file");
    return;
  }
  hold_ = (flags & kHoldChanges) != 0;
  if (!db->Open(path_, readOnly, exclusive, !exists, hold_)) return;
  db_ = std::move(db);
  readOnly_ = readOnly;
}

// Without kHoldChanges every write is committed when its call returns and
// closing folds the log into the file, syncs it and releases the connection
// and the lock. With it, whatever is still held is dropped: the file stays as
// the last COMMIT left it.
TResourceFile::~TResourceFile() = default;

TBoolean TResourceFile::COMMIT() {
  if (!db_ || state_.Failed()) return False;
  if (!hold_) return True;
  if (readOnly_) {
    held_.clear();
    Fail(rs_failed, "cannot be written: opened read-only, so nothing was written");
    return False;
  }
  const bool placesNewFile = !db_->Connected();
  const bool ok = db_->Commit(held_);
  held_.clear();  // what a failed commit left is dropped: the container is failed
  if (!ok) return False;
  // The changes are in the file; a new file is opened for what follows.
  if (placesNewFile) db_->Reopen();
  return True;
}

TBoolean TResourceFile::IsOpen() const { return db_ ? True : False; }

const std::optional<std::vector<std::uint8_t>>* TResourceFile::FindHeld(const char* name,
                                                                        std::uint32_t id) const {
  if (!hold_) return nullptr;
  const auto it = held_.find({name, id});
  return it == held_.end() ? nullptr : &it->second;
}

TBoolean TResourceFile::RESOURCEEXISTS(const char* name, std::uint32_t id) {
  if (!db_ || name == nullptr) return False;
  if (const auto* held = FindHeld(name, id)) return held->has_value() ? True : False;
  bool found = false;
  if (!db_->Blocks().Exists(name, id, found)) {
    Fail(rs_failed, "cannot read block \"" + std::string(name) + "\" " + std::to_string(id) + ": " +
                        db_->Error());
    return False;
  }
  return found ? True : False;
}

TBoolean TResourceFile::GETRESOURCEBLOCK(TMemBlock& block, const char* name, std::uint32_t id) {
  block.SETMEMLENGTH(0);
  if (!db_ || name == nullptr) return False;
  if (const auto* held = FindHeld(name, id)) {
    if (*held && !(*held)->empty()) {
      block.APPEND((*held)->data(), static_cast<std::int32_t>((*held)->size()));
    }
    return True;
  }
  if (!db_->Blocks().Get(name, id, block)) {
    block.SETMEMLENGTH(0);
    Fail(rs_failed, "cannot read block \"" + std::string(name) + "\" " + std::to_string(id) + ": " +
                        db_->Error());
    return False;
  }
  return True;
}

TBoolean TResourceFile::Write(const TMemBlock& block, const char* name, std::uint32_t id,
                              TMemBlock* taken) {
  if (!db_ || name == nullptr || state_.Failed()) return False;
  if (readOnly_ && !hold_) {
    Fail(rs_failed, "cannot write block \"" + std::string(name) + "\": opened read-only");
    return False;
  }
  const std::uint8_t* data = block.GetData();
  const auto length = static_cast<std::size_t>(block.GETMEMLENGTH());
  if (hold_) {
    auto& held = held_[{name, id}];
    if (taken != nullptr) {
      held = taken->TakeBytes();  // the caller's bytes, without a copy
    } else if (held) {
      held->assign(data, data + length);  // reuses the room of the earlier content
    } else {
      held.emplace(data, data + length);
    }
    return True;
  }
  if (!db_->Blocks().Put(name, id, data, length)) {
    Fail(rs_failed, "cannot write block \"" + std::string(name) + "\" " + std::to_string(id) +
                        ": " + db_->WriteError(length + 4096));
    return False;
  }
  return True;
}

TBoolean TResourceFile::SETRESOURCEBLOCK(const TMemBlock& block, const char* name,
                                         std::uint32_t id) {
  return Write(block, name, id);
}

TBoolean TResourceFile::GETRESOURCEBLOCKFOREDIT(TMemBlock& block, const char* name,
                                                std::uint32_t id) {
  if (hold_ && db_ && name != nullptr) {
    const auto it = held_.find({name, id});
    if (it != held_.end() && it->second) {
      block.GiveBytes(std::move(*it->second));
      it->second->clear();
      return True;
    }
  }
  return GETRESOURCEBLOCK(block, name, id);
}

TBoolean TResourceFile::SETRESOURCEBLOCK(TMemBlock&& block, const char* name, std::uint32_t id) {
  return Write(block, name, id, &block);
}

TBoolean TResourceFile::ADDRESOURCEBLOCK(const TMemBlock& block, const char* name, std::uint32_t id,
                                         TCompressionType /*compression*/) {
  return Write(block, name, id);
}

TBoolean TResourceFile::REMOVERESOURCEBLOCK(const char* name, std::uint32_t id) {
  if (!db_ || name == nullptr || state_.Failed()) return False;
  if (readOnly_ && !hold_) {
    Fail(rs_failed, "cannot remove block \"" + std::string(name) + "\": opened read-only");
    return False;
  }
  if (hold_) {
    // A removal is held only where the file may hold the block.
    if (db_->Blocks().Ready()) {
      held_[{name, id}].reset();
    } else {
      held_.erase({name, id});
    }
    return True;
  }
  if (!db_->Blocks().Remove(name, id)) {
    Fail(rs_failed, "cannot remove block \"" + std::string(name) + "\" " + std::to_string(id) +
                        ": " + db_->WriteError(4096));
    return False;
  }
  return True;
}

TBoolean TResourceFile::HighestIdentifier(std::optional<std::uint32_t>& highest,
                                          const char* exceptName, std::uint32_t exceptId) {
  highest.reset();
  if (!db_ || exceptName == nullptr) return False;
  if (!db_->Blocks().Highest(exceptName, exceptId, highest)) {
    Fail(rs_failed, "cannot read the identifiers of the blocks: " + db_->Error());
    return False;
  }
  for (const auto& [key, bytes] : held_) {
    if (bytes && !(key.first == exceptName && key.second == exceptId)) {
      highest = std::max(highest.value_or(0), key.second);
    }
  }
  return True;
}

TBoolean TResourceFile::ENUMRESOURCEBLOCKS(std::vector<TResourceBlockInfo>& blocks) {
  blocks.clear();
  if (!db_) return False;
  if (!db_->Blocks().List(blocks)) {
    blocks.clear();
    Fail(rs_failed, "cannot list the blocks: " + db_->Error());
    return False;
  }
  if (!hold_ || held_.empty()) return True;
  // The file's blocks with the held changes laid over them, in the same order.
  std::map<std::pair<std::string, std::uint32_t>, std::int32_t> lengths;
  for (TResourceBlockInfo& info : blocks)
    lengths.emplace(std::pair{std::move(info.name), info.id}, info.length);
  for (const auto& [key, held] : held_) {
    if (held) {
      lengths[key] = static_cast<std::int32_t>(held->size());
    } else {
      lengths.erase(key);
    }
  }
  blocks.clear();
  blocks.reserve(lengths.size());
  for (auto& [key, length] : lengths) blocks.push_back({key.first, key.second, length});
  return True;
}
