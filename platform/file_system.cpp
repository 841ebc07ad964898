// The default file system and its replacement in tests; see file_system.h.
// SystemFileSystem() is each system's own (posix/posix_file_system.cpp,
// windows/windows_file_system.cpp).
#include "platform/file_system.h"

#include <atomic>

namespace telvane::platform {
namespace {

std::atomic<FileSystem*>& Current() {
  static std::atomic<FileSystem*> current{nullptr};
  return current;
}

}  // namespace

FileSystem& DefaultFileSystem() {
  FileSystem* const current = Current().load();
  return current != nullptr ? *current : SystemFileSystem();
}

UseFileSystem::UseFileSystem(FileSystem& fileSystem) : previous_(Current().exchange(&fileSystem)) {}

UseFileSystem::~UseFileSystem() { Current().store(previous_); }

}  // namespace telvane::platform
