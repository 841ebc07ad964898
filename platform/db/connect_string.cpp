#include "platform/db/connect_string.h"

#include <cctype>

namespace telvane::db {
namespace {

bool IsPasswordKey(std::string key) {
  // Blanks around the key are not part of it.
  const std::size_t first = key.find_first_not_of(" \t");
  const std::size_t last = key.find_last_not_of(" \t");
  key = first == std::string::npos ? std::string() : key.substr(first, last - first + 1);
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key == "PWD" || key == "PASSWORD";
}

}  // namespace

std::string MaskPasswords(const std::string& connect) {
  std::string shown;
  std::size_t at = 0;
  while (at < connect.size()) {
    const std::size_t equals = connect.find_first_of("=;", at);
    if (equals == std::string::npos || connect[equals] == ';') {
      // A part without a value is shown as it stands.
      const std::size_t end = equals == std::string::npos ? connect.size() : equals + 1;
      shown.append(connect, at, end - at);
      at = end;
      continue;
    }
    const std::string key = connect.substr(at, equals - at);
    // The value: up to the next ";", or a braced value up to its closing
    // brace (a doubled brace inside stands for one).
    std::size_t end = equals + 1;
    while (end < connect.size() && (connect[end] == ' ' || connect[end] == '\t')) ++end;
    if (end < connect.size() && connect[end] == '{') {
      ++end;
      while (end < connect.size()) {
        if (connect[end] == '}') {
          if (end + 1 < connect.size() && connect[end + 1] == '}') {
            end += 2;
            continue;
          }
          ++end;
          break;
        }
        ++end;
      }
    }
    end = connect.find(';', end);
    if (end == std::string::npos) end = connect.size();
    shown += key + "=";
    shown += IsPasswordKey(key) ? std::string("***") : connect.substr(equals + 1, end - equals - 1);
    if (end < connect.size()) shown += ';';
    at = end + 1;
  }
  return shown;
}

}  // namespace telvane::db
