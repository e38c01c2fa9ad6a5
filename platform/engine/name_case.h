#pragma once
// Names of sessions, databases, tables, columns and users compare without case: ASCII letters are
// folded, every other byte stays as it is.
#include <string>
#include <string_view>

namespace engine {

inline std::string upperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace engine
