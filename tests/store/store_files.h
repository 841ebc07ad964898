// Reading store files behind the store's back, with SQLite directly, so that
// tests see the bytes other tools see.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "store/ppstore.h"
#include "tests/support/temp_dir.h"

namespace telvane::test {

using Bytes = std::vector<std::uint8_t>;

// A block holding the bytes, and the bytes a block holds.
inline TMemBlock MakeBlock(const Bytes& bytes) {
  TMemBlock block;
  block.APPEND(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  return block;
}

inline Bytes Content(const TMemBlock& block) {
  return Bytes(block.GetData(), block.GetData() + block.GETMEMLENGTH());
}

// Every block of the file as "name id hex" lines, read with SQLite opened
// with `flags` (for writing: a journal a killed commit left is played back
// first).
inline std::string BlockLines(const std::string& path, int flags = SQLITE_OPEN_READONLY) {
  std::string all;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) == SQLITE_OK) {
    sqlite3_exec(
        db, "SELECT name || ' ' || id || ' ' || hex(data) FROM block ORDER BY name, id",
        [](void* out, int, char** values, char**) {
          *static_cast<std::string*>(out) += std::string(values[0]) + "\n";
          return 0;
        },
        &all, nullptr);
  }
  sqlite3_close(db);
  return all;
}

// The stored bytes of a block; nullopt when there is no such row.
inline std::optional<Bytes> ReadBlob(const std::string& file, const char* name, std::uint32_t id) {
  sqlite3* db = nullptr;
  std::optional<Bytes> result;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT data FROM block WHERE name = ?1 AND id = ?2", -1, &stmt,
                           nullptr) == SQLITE_OK) {
      sqlite3_bind_text(stmt, 1, name, -1, SQLITE_STATIC);
      sqlite3_bind_int64(stmt, 2, id);
      if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) == SQLITE_BLOB) {
        const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, 0));
        result = Bytes(data, data + sqlite3_column_bytes(stmt, 0));
      }
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return result;
}

// Runs SQL on a file (read-write, no creation); the first column of the last row.
inline std::string Sql(const std::string& file, const char* sql) {
  sqlite3* db = nullptr;
  std::string result = "<error>";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_exec(
        db, sql,
        [](void* out, int, char** values, char**) {
          *static_cast<std::string*>(out) = values[0] ? values[0] : "NULL";
          return 0;
        },
        &result, nullptr);
  }
  sqlite3_close(db);
  return result;
}

inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Names of the files in a folder.
inline std::vector<std::string> FolderFiles(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// A text field of an image, up to its NUL.
inline std::string TextAt(const Bytes& b, std::size_t offset, std::size_t width) {
  std::string text;
  for (std::size_t i = offset; i < offset + width && b.at(i) != 0; ++i)
    text += static_cast<char>(b[i]);
  return text;
}

// True when the field holds a NUL and only zero bytes behind it.
inline bool ZeroBehindNul(const Bytes& b, std::size_t offset, std::size_t width) {
  std::size_t i = offset;
  while (i < offset + width && b.at(i) != 0) ++i;
  if (i == offset + width) return false;
  for (; i < offset + width; ++i) {
    if (b.at(i) != 0) return false;
  }
  return true;
}

inline std::uint16_t U16At(const Bytes& b, std::size_t offset) {
  return static_cast<std::uint16_t>(b.at(offset) | (b.at(offset + 1) << 8));
}

inline std::uint32_t U32At(const Bytes& b, std::size_t offset) {
  return static_cast<std::uint32_t>(b.at(offset)) |
         static_cast<std::uint32_t>(b.at(offset + 1)) << 8 |
         static_cast<std::uint32_t>(b.at(offset + 2)) << 16 |
         static_cast<std::uint32_t>(b.at(offset + 3)) << 24;
}

// Writes a block behind the store's back (no QORProfile may have the file open).
inline void PutBlock(const std::string& file, const char* name, std::uint32_t id,
                     const Bytes& data) {
  TResourceFile container(file.c_str(), nullptr, nullptr, fo_open, 0, nullptr);
  TMemBlock block;
  block.APPEND(data.data(), static_cast<std::int32_t>(data.size()));
  container.SETRESOURCEBLOCK(block, name, id);
}

// A test folder with the path of a profile file in it.
class StoreTest : public ::testing::Test {
 protected:
  TempDir dir_;
  std::string path_ = dir_.file("profiles.qor");
};

inline QORProfPersonalInfo Person(const char* first, const char* last) {
  QORProfPersonalInfo p;
  p.SetFirstName(first);
  p.SetLastName(last);
  return p;
}

}  // namespace telvane::test
