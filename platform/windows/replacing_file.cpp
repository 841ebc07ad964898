// The Windows side of the replacing file: a new file of a name of its own in
// the target's folder (created, never opened if it exists; its access rights
// are the folder's, inherited, as every file in the user's folder has),
// written, flushed and closed, then moved over the target in one step with
// MoveFileExW, the earlier file moved aside under a second name first (and
// moved back by PutBack). A program killed before Commit can leave that file
// behind under its temporary name ("<target>.<process>-<n>"), and one killed
// between Commit and Keep the earlier file under its second name; the next
// run minds neither. An earlier file that is read-only, or that another
// program holds open (an indexer or a virus scanner for a moment: asked
// again for about two seconds), is left where it is, and the new file takes
// another name beside it ("telvane-report-2.txt").
#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/replacing_file.h"
#include "platform/windows/wide_text.h"

namespace telvane::platform {
namespace {

// The cause and what to do about it: room only for a full disk.
std::string Failure(const std::string& path, const char* what, DWORD error) {
  const char* advice = error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL
                           ? "make room on the disk and run again"
                       : error == ERROR_WRITE_PROTECT ? "the disk is read-only: convert into a folder on a disk that can be written"
                       : error == ERROR_ACCESS_DENIED
                           ? "you may not write in its folder: make the folder writable for you and run again"
                           : "check the disk and that its folder can be written, and run again";
  return path + ": " + what + ": " + SystemErrorText(error) + "; " + advice;
}

// How long an earlier file that another program holds open is asked for.
constexpr int kHeldTries = 20;
constexpr DWORD kHeldWaitMs = 100;

bool Move(const std::string& from, const std::string& to, DWORD flags) {
  return MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), flags | MOVEFILE_WRITE_THROUGH) != 0;
}

// "<folder>\telvane-report-<n>.txt" for "<folder>\telvane-report.txt".
std::string OtherName(const std::string& path, int n) {
  const std::size_t slash = path.find_last_of("\\/");
  const std::size_t dot = path.find_last_of('.');
  const bool extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return extension ? path.substr(0, dot) + "-" + std::to_string(n) + path.substr(dot)
                   : path + "-" + std::to_string(n);
}

}  // namespace

ReplacingFile::ReplacingFile(std::string path) : path_(std::move(path)), placed_(path_) {}

ReplacingFile::~ReplacingFile() {
  if (committed_) {
    std::string why;
    PutBack(why);
  }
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
  placed_ = path_;
  const DWORD attributes = GetFileAttributesW(WidePath(path_).c_str());
  bool aside = attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (attributes != INVALID_FILE_ATTRIBUTES && !aside) {
    // The earlier file moves aside under a second name until Keep or PutBack.
    DWORD error = 0;
    for (int attempt = 0, held = 0; attempt < 100 && earlier_.empty();) {
      const std::string name =
          path_ + "." + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
      if (Move(path_, name, 0)) {
        earlier_ = name;
        break;
      }
      error = GetLastError();
      if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
        ++attempt;
      } else if ((error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION) &&
                 ++held < kHeldTries) {
        Sleep(kHeldWaitMs);
      } else {
        break;
      }
    }
    if (earlier_.empty()) {
      if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED && error != ERROR_LOCK_VIOLATION) {
        why = Failure(path_, "cannot be put in place", error);
        return false;
      }
      aside = true;  // held by another program: left where it is
    }
  }
  if (attributes == INVALID_FILE_ATTRIBUTES || !aside) {
    if (!Move(temporary_, path_, 0)) {
      const DWORD error = GetLastError();
      if (!earlier_.empty()) Move(earlier_, path_, MOVEFILE_REPLACE_EXISTING);
      earlier_.clear();
      why = Failure(path_, "cannot be put in place", error);
      return false;
    }
  } else {
    // Beside the earlier file, under a name no file has.
    bool moved = false;
    DWORD error = ERROR_FILE_EXISTS;
    for (int n = 2; n < 100 && !moved; ++n) {
      placed_ = OtherName(path_, n);
      moved = Move(temporary_, placed_, 0);
      if (!moved) error = GetLastError();
      if (!moved && error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) break;
    }
    if (!moved) {
      placed_ = path_;
      why = Failure(path_, "cannot be put in place", error);
      return false;
    }
  }
  temporary_.clear();
  fd_ = -1;
  committed_ = true;
  return true;
}

bool ReplacingFile::PutBack(std::string& why) {
  if (!committed_) return true;
  committed_ = false;
  bool ok = true;
  if (placed_ != path_) {
    DeleteFileW(WidePath(placed_).c_str());
  } else if (!earlier_.empty()) {
    ok = Move(earlier_, path_, MOVEFILE_REPLACE_EXISTING);
    if (!ok) {
      why = path_ + ": the earlier file could not be put back (" + SystemErrorText(GetLastError()) +
            "); it is kept as " + earlier_ + ": rename it to " + path_;
    }
  } else {
    DeleteFileW(WidePath(path_).c_str());
  }
  earlier_.clear();
  placed_ = path_;
  return ok;
}

bool ReplacingFile::Keep(std::string& why) {
  if (!committed_) return true;
  committed_ = false;
  const bool ok = earlier_.empty() || DeleteFileW(WidePath(earlier_).c_str()) != 0;
  if (!ok) {
    why = "the earlier " + path_ + " is still there as " + earlier_ + " (" + SystemErrorText(GetLastError()) +
          "): remove it";
  }
  earlier_.clear();
  return ok;
}

}  // namespace telvane::platform
