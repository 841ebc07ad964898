// The name of the mutex that holds a folder for one converter (the folder
// lock of windows_file_system.cpp): the folder's volume by its serial number
// and the folder by its index on that volume. Indexes are unique on one
// volume only: D:\data and E:\data may share one, and without the serial the
// two folders would refuse each other as "in use".
#pragma once

#include <cstdint>
#include <string>

namespace telvane::platform {

inline std::wstring FolderLockName(std::uint32_t volumeSerial, std::uint64_t folderIndex) {
  return L"Local\\telvane-folder-" + std::to_wstring(volumeSerial) + L"-" +
         std::to_wstring(folderIndex);
}

}  // namespace telvane::platform
