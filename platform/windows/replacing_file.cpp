// The Windows side of the replacing file: a new file of a name of its own in
// the target's folder (created, never opened if it exists; its access rights
// are the folder's, inherited, as every file in the user's folder has),
// written, flushed and closed, then moved over the target in one step with
// MoveFileExW. A program killed before Commit can leave that file behind
// under its temporary name ("<target>.<process>-<n>"), which the next run
// does not mind.
#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/replacing_file.h"
#include "platform/windows/wide_text.h"

namespace telvane::platform {
namespace {

std::string Failure(const std::string& path, const char* what, DWORD error) {
  return path + ": " + what + ": " + SystemErrorText(error) +
         "; make room on the disk and check that the folder can be written";
}

}  // namespace

ReplacingFile::ReplacingFile(std::string path) : path_(std::move(path)) {}

ReplacingFile::~ReplacingFile() {
  if (!temporary_.empty()) DeleteFileW(WidePath(temporary_).c_str());
}

bool ReplacingFile::Write(std::string_view content, std::string& why) {
  if (!temporary_.empty()) DeleteFileW(WidePath(temporary_).c_str());
  temporary_.clear();
  fd_ = -1;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    const std::string name =
        path_ + "." + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
    file = CreateFileW(WidePath(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      temporary_ = name;
    } else if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
      why = Failure(path_, "cannot be written", GetLastError());
      return false;
    }
  }
  if (file == INVALID_HANDLE_VALUE) {
    why = Failure(path_, "cannot be written", ERROR_FILE_EXISTS);
    return false;
  }
  std::size_t done = 0;
  bool ok = true;
  DWORD error = 0;
  while (ok && done < content.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1 << 20));
    DWORD written = 0;
    if (!WriteFile(file, content.data() + done, chunk, &written, nullptr)) {
      error = GetLastError();
      ok = false;
    } else if (written == 0) {
      // Written, but no byte of it: the system sets no error for that.
      error = ERROR_DISK_FULL;
      ok = false;
    }
    done += written;
  }
  if (ok && !FlushFileBuffers(file)) ok = false, error = GetLastError();
  CloseHandle(file);
  if (!ok) {
    why = Failure(path_, "cannot be written", error);
    return false;
  }
  fd_ = 0;  // written and closed: ready to be put in place
  return true;
}

bool ReplacingFile::Commit(std::string& why) {
  if (fd_ < 0 || temporary_.empty()) {
    why = path_ + ": nothing was written";
    return false;
  }
  if (!MoveFileExW(WidePath(temporary_).c_str(), WidePath(path_).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    why = Failure(path_, "cannot be put in place", GetLastError());
    return false;
  }
  temporary_.clear();
  fd_ = -1;
  return true;
}

}  // namespace telvane::platform
