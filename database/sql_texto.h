#pragma once
// A text value written into an SQL statement: between single quotes, each inner quote doubled, so
// that no typed text can end the literal and change the statement.
#include <string>

inline std::string TextoSQL(const std::string& valor) {
  std::string r;
  r.reserve(valor.size() + 2);
  r += '\'';
  for (char c : valor) {
    if (c == '\'') r += '\'';
    r += c;
  }
  r += '\'';
  return r;
}
