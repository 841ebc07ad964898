// The default file system and its replacement in tests; see file_system.h.
#include "platform/file_system.h"

#include <atomic>

#include "platform/posix_file_system.h"

namespace telvane::platform {
namespace {

std::atomic<FileSystem*>& Current() {
  static std::atomic<FileSystem*> current{nullptr};
  return current;
}

}  // namespace

FileSystem& SystemFileSystem() {
  static PosixFileSystem system;
  return system;
}

FileSystem& DefaultFileSystem() {
  FileSystem* const current = Current().load();
  return current != nullptr ? *current : SystemFileSystem();
}

UseFileSystem::UseFileSystem(FileSystem& fileSystem) : previous_(Current().exchange(&fileSystem)) {}

UseFileSystem::~UseFileSystem() { Current().store(previous_); }

}  // namespace telvane::platform
