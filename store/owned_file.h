// An open file or folder of a FileSystem that closes itself: the handle is
// closed through its file system when its owner goes or is given another
// one, unless Release hands it on first. Closing a descriptor drops every
// POSIX lock this process holds on that file (see file_handles.h).
#pragma once

#include <utility>

#include "platform/file_system.h"

namespace telvane::store {

class OwnedFile {
 public:
  OwnedFile() = default;
  OwnedFile(platform::FileSystem& fileSystem, platform::FileHandle handle)
      : fs_(&fileSystem), handle_(handle) {}
  ~OwnedFile() { Close(); }
  OwnedFile(OwnedFile&& other) noexcept : fs_(other.fs_), handle_(other.Release()) {}
  OwnedFile& operator=(OwnedFile&& other) noexcept {
    if (this != &other) {
      Close();
      fs_ = other.fs_;
      handle_ = other.Release();
    }
    return *this;
  }
  OwnedFile(const OwnedFile&) = delete;
  OwnedFile& operator=(const OwnedFile&) = delete;

  platform::FileHandle get() const { return handle_; }
  explicit operator bool() const { return handle_ != platform::kNoFile; }

  // Hands the handle on; this owner holds none afterwards.
  platform::FileHandle Release() { return std::exchange(handle_, platform::kNoFile); }

  void Close() {
    if (handle_ != platform::kNoFile) fs_->Close(Release());
  }

 private:
  platform::FileSystem* fs_ = nullptr;
  platform::FileHandle handle_ = platform::kNoFile;
};

}  // namespace telvane::store
