/*
 * Gives a dry run a throwaway copy of a store that reading would change. The constructor asks
 * Needed, locks the store, makes a randomly named folder and copies the store with its journal and
 * log into it. While Made() is true the reader uses Path(), and Shown puts the store's name back
 * into messages. A store that needs no copy leaves Made() false and `failure` untouched, so
 * callers have to look at both. The destructor also clears up after a failed attempt.
 */
#include "convert/private_copy.h"

#include <cstdint>
#include <random>
#include <vector>

#include "platform/file_system.h"
#include "platform/folder_separators.h"
#include "store/container_format.h"

namespace telvane::convert {
namespace {

using platform::FileError;
using platform::FileFault;
using platform::FileHandle;
using platform::FileSystem;
using platform::kNoFile;
using platform::OpenMode;
using platform::PathFacts;

// The files beside a store that its reader reads or makes.
constexpr const auto& kBeside = store::container::kSideFiles;

std::string InFolder(const std::string& folder, const std::string& name) {
  return folder + platform::PreferredSeparator() + name;
}

// Whether reading the store where it is would change the files beside it:
// a journal, a log or its index is there, or the store is in the log's
// mode (the file format's read and write versions, bytes 18 and 19, are 2).
bool Needed(FileSystem& files, const std::string& store) {
  PathFacts facts;
  for (const char* suffix : kBeside) {
    // No error from Examine means the side file exists, and one such file is enough.
    if (!files.Examine(store + suffix, false, facts)) return true;
  }
  FileHandle file = kNoFile;
  // A store that cannot be opened counts as needing no copy, so the constructor returns without a
  // failure text.
  if (files.Open(store, OpenMode::kRead, file)) return false;
  unsigned char header[20] = {};
  std::size_t got = 0;
  const FileError error = files.ReadAt(file, 0, header, sizeof header, got);
  files.Close(file);
  // A file shorter than 20 bytes fails the `got` test, so the zeros the header was filled with are
  // not judged.
  return !error && got == sizeof header && header[18] == 2 && header[19] == 2;
}

// Copies the file at `from` to a new private file at `to`.
FileError CopyFile(FileSystem& files, const std::string& from, const std::string& to) {
  FileHandle in = kNoFile;
  if (FileError error = files.Open(from, OpenMode::kRead, in)) return error;
  FileHandle out = kNoFile;
  FileError error = files.Open(to, OpenMode::kCreateNew, out);
  std::vector<unsigned char> chunk(1 << 16);
  for (std::uint64_t at = 0; !error;) {
    std::size_t got = 0;
    error = files.ReadAt(in, at, chunk.data(), chunk.size(), got);
    // Reading no bytes marks the end of the file.
    if (error || got == 0) break;
    error = files.WriteAt(out, at, chunk.data(), got);
    at += got;
  }
  if (out != kNoFile) files.Close(out);
  files.Close(in);
  return error;
}

}  // namespace

PrivateCopy::PrivateCopy(const std::string& store, std::string& failure) {
  FileSystem& files = platform::DefaultFileSystem();
  if (store.empty() || !Needed(files, store)) return;
  FileHandle held = kNoFile;
  if (const FileError error = files.Open(store, OpenMode::kRead, held)) {
    failure = store + ": cannot be read: " + error.text;
    return;
  }
  if (const FileError error = files.Lock(held)) {
    files.Close(held);
    failure = store + (error.fault == FileFault::kInUse
                           ? ": in use: another profile store has it open; end that program first"
                           : ": cannot be locked: " + error.text);
    return;
  }
  std::string base;
  FileError error = files.TemporaryFolder(base);
  // A name already taken clears the error and another number is tried; any other error ends the
  // loop. After 100 taken names folder_ is empty without an error, which the message below tells
  // apart.
  for (int attempt = 0; attempt < 100 && folder_.empty() && !error; ++attempt) {
    const std::string candidate =
        InFolder(base, "telvane-look-" + std::to_string(std::random_device{}()));
    error = files.MakePrivateFolder(candidate);
    if (!error) folder_ = candidate;
    if (error.fault == FileFault::kExists) error = {};
  }
  if (!folder_.empty()) {
    path_ = InFolder(folder_, std::string(platform::LastPathName(store)));
    // The first error skips the files that remain, and a side file that is not there is passed
    // over.
    for (const char* suffix : {"", "-journal", "-wal"}) {
      PathFacts facts;
      if (error || files.Examine(store + suffix, true, facts)) continue;
      error = CopyFile(files, store + suffix, path_ + suffix);
    }
  }
  files.Close(held);
  if (folder_.empty() || error) {
    failure = store +
              ": a dry run reads this store from a copy (reading it where it is would change "
              "the files beside it), and the copy could not be made in " +
              base + " (" +
              (error ? error.text : std::string("no new folder could be named there")) +
              "); make room there, or convert without a dry run";
    return;
  }
  // Set last because Made() tests it: a half-made copy is not offered, while folder_ stays set so
  // that the destructor removes it.
  store_ = store;
}

PrivateCopy::~PrivateCopy() {
  if (folder_.empty()) return;
  FileSystem& files = platform::DefaultFileSystem();
  FileHandle folder = kNoFile;
  if (!files.OpenFolder(folder_, folder)) {
    // The copy and what its reader made beside it.
    const std::string name(platform::LastPathName(path_));
    files.RemoveIn(folder, name);
    for (const char* suffix : kBeside) files.RemoveIn(folder, name + suffix);
    files.Close(folder);
  }
  files.RemoveFolder(folder_);
}

std::string PrivateCopy::Shown(std::string text) const {
  if (!Made()) return text;
  // The search resumes behind the inserted name, so a store path that itself contains path_ is not
  // replaced again.
  for (std::size_t at = text.find(path_); at != std::string::npos;
       at = text.find(path_, at + store_.size())) {
    text.replace(at, path_.size(), store_);
  }
  return text;
}

}  // namespace telvane::convert
