// The few POSIX calls the tests are written with, for the Windows build of
// the tests (forced in before every test source): setenv and unsetenv on
// the C library's environment, and mkdtemp.
#pragma once

#ifdef __cplusplus
#include <direct.h>
#include <io.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

inline int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && std::getenv(name) != nullptr) return 0;
  // An empty value would remove the variable; POSIX keeps it, empty. The
  // tests that set one empty only ask that it counts as unset.
  return _putenv_s(name, value) == 0 ? 0 : -1;
}

inline int unsetenv(const char* name) { return _putenv_s(name, "") == 0 ? 0 : -1; }

inline char* mkdtemp(char* pattern) {
  const std::size_t length = std::strlen(pattern);
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (std::size_t i = length - 6; i < length; ++i) pattern[i] = 'X';
    if (_mktemp_s(pattern, length + 1) != 0) return nullptr;
    if (_mkdir(pattern) == 0) return pattern;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}
#endif
