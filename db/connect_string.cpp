#include "db/connect_string.h"

#include <cctype>

namespace telvane::db {
namespace {

// A key as it is compared: without the blanks around it, in capitals.
std::string KeyName(std::string key) {
  const std::size_t first = key.find_first_not_of(" \t");
  const std::size_t last = key.find_last_not_of(" \t");
  key = first == std::string::npos ? std::string() : key.substr(first, last - first + 1);
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

bool IsPasswordKey(const std::string& key) {
  const std::string name = KeyName(key);
  return name == "PWD" || name == "PASSWORD";
}

// Calls found(key, value, separated) for every "KEY=value" part, the value
// as it stands (braces and blanks kept) and separated when a ";" follows
// it; a part without "=" is passed whole (its ";" included) as the key,
// with no value.
template <class Found>
void EachPart(const std::string& connect, Found found) {
  std::size_t at = 0;
  while (at < connect.size()) {
    const std::size_t equals = connect.find_first_of("=;", at);
    if (equals == std::string::npos || connect[equals] == ';') {
      const std::size_t end = equals == std::string::npos ? connect.size() : equals + 1;
      found(connect.substr(at, end - at), nullptr, false);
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
    const std::string value = connect.substr(equals + 1, end - equals - 1);
    found(key, &value, end < connect.size());
    at = end + 1;
  }
}

}  // namespace

std::string MaskPasswords(const std::string& connect) {
  std::string shown;
  EachPart(connect, [&](const std::string& key, const std::string* value, bool separated) {
    // A part without a value is shown as it stands.
    if (value == nullptr) {
      shown += key;
      return;
    }
    shown += key + "=" + (IsPasswordKey(key) ? std::string("***") : *value);
    if (separated) shown += ';';
  });
  return shown;
}

std::string ConnectValue(const std::string& connect, const std::string& key) {
  std::string found;
  const std::string wanted = KeyName(key);
  EachPart(connect, [&](const std::string& k, const std::string* value, bool) {
    if (value == nullptr || !found.empty() || KeyName(k) != wanted) return;
    std::string v = *value;
    const std::size_t first = v.find_first_not_of(" \t");
    v = first == std::string::npos ? std::string() : v.substr(first);
    if (v.size() >= 2 && v.front() == '{' && v.back() == '}') {
      std::string inner;
      for (std::size_t i = 1; i + 1 < v.size(); ++i) {
        inner += v[i];
        if (v[i] == '}' && i + 2 < v.size() && v[i + 1] == '}') ++i;
      }
      v = inner;
    }
    found = v;
  });
  return found;
}

}  // namespace telvane::db
