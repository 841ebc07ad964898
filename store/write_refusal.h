// Why a write of a store file did not reach it, as a person reads it after
// the failure: the cause and what to do.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace telvane::store {

// `code` is SQLite's result (0 for a call of the store's own), `error` the
// file system's error (none when it is not known), `needed` about how many
// bytes the write needed on the disk of `path`, `freeAtLook` what was free
// there when the store was opened.
std::string WriteRefusal(platform::FileSystem& fs, int code, const platform::FileError& error,
                         std::uint64_t needed, const std::string& path,
                         std::optional<std::uint64_t> freeAtLook = std::nullopt);

// As above for a failed call on `db`.
std::string WriteRefusal(platform::FileSystem& fs, sqlite3* db, std::uint64_t needed,
                         const std::string& path,
                         std::optional<std::uint64_t> freeAtLook = std::nullopt);

// What a failed commit of held changes tells the person.
std::string CommitFailure(platform::FileSystem& fs, sqlite3* db, std::uint64_t needed,
                          const std::string& path, std::optional<std::uint64_t> freeAtLook);

}  // namespace telvane::store
