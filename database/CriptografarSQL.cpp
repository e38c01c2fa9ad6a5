/*
 * Rewrites an SQL statement so that its single-quoted literals are enciphered with the given key,
 * while literals shaped like a date, with or without a time, keep their text. One pass from left
 * to right copies comments, quoted names and plain SQL unchanged and judges each literal by its
 * unescaped value. A quote that never closes raises SQLRecusado, so the caller gets either the
 * whole rewritten statement or none.
 */
#include "database/CriptografarSQL.h"

#include <ctime>
#include <optional>
#include <vector>

#include "foundation/untCriptografia.h"

namespace {

// Reads 1 to maxDigits digits at pos.
std::optional<int> readNumber(std::string_view s, std::size_t& pos, std::size_t maxDigits) {
  // On failure pos may already have moved, so callers must give up and not try another reading
  // from there.
  const std::size_t start = pos;
  int value = 0;
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && pos - start < maxDigits)
    value = value * 10 + (s[pos++] - '0');
  // A digit left over after maxDigits fails the whole number: with a limit of 4, "12345" is
  // refused and not read as 1234.
  if (pos == start || (pos < s.size() && s[pos] >= '0' && s[pos] <= '9')) return std::nullopt;
  return value;
}

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table; the caller tests the month earlier in the same
// condition.
int daysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leapYear(y) ? 29 : days[m - 1];
}

int currentYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

}  // namespace

// Accepts year-month-day or month-day, optionally followed by blanks and hours:minutes[:seconds].
// Outer blanks are allowed, but the date must exist: "2024-02-29" passes, "2023-02-29" doesn't.
bool LiteralFicaEmClaro(std::string_view valor, int anoCorrente) {
  // A time alone, such as "12:30", has no dash and is therefore enciphered.
  if (valor.find('-') == std::string_view::npos) return false;
  std::size_t pos = 0;
  auto skipBlanks = [&] {
    const std::size_t start = pos;
    while (pos < valor.size() && valor[pos] == ' ') ++pos;
    return pos > start;
  };
  skipBlanks();

  std::vector<int> parts;
  // Digit counts are kept because the value alone can't tell "24" from "0024".
  std::vector<std::size_t> digits;
  for (;;) {
    const std::size_t start = pos;
    const auto n = readNumber(valor, pos, 4);
    if (!n) return false;
    parts.push_back(*n);
    digits.push_back(pos - start);
    if (pos < valor.size() && valor[pos] == '-' && parts.size() < 3) {
      ++pos;
      continue;
    }
    break;
  }
  if (parts.size() < 2) return false;
  // With two parts the current year is assumed, which decides whether "02-29" is a real date.
  int year = anoCorrente, month = parts[0], day = parts[1];
  if (parts.size() == 3) {
    year = parts[0];
    // Years of one or two digits get a century: "49" becomes 2049 and "50" becomes 1950, while
    // "0049" stays 49.
    if (digits[0] <= 2) year += year < 50 ? 2000 : 1900;
    month = parts[1];
    day = parts[2];
  }
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return false;

  // Without a blank after the date no time is read, so "2024-01-05T10:00" fails at the final test.
  if (skipBlanks() && pos < valor.size()) {
    const auto hours = readNumber(valor, pos, 2);
    if (!hours || *hours > 23 || pos >= valor.size() || valor[pos] != ':') return false;
    ++pos;
    const auto minutes = readNumber(valor, pos, 2);
    if (!minutes || *minutes > 59) return false;
    if (pos < valor.size() && valor[pos] == ':') {
      ++pos;
      const auto seconds = readNumber(valor, pos, 2);
      if (!seconds || *seconds > 59) return false;
    }
    skipBlanks();
  }
  // Leftover text means the literal merely starts like a date, as in "2024-01-05 10:30 abc".
  return pos == valor.size();
}

bool LiteralFicaEmClaro(std::string_view valor) { return LiteralFicaEmClaro(valor, currentYear()); }

namespace {

// Where the text that opened at i (a comment or a quoted name, as the engine reads them) ends;
// npos for a quoted name that never closes.
std::size_t fimDoTrecho(const std::string& SQL, std::size_t i) {
  const char c = SQL[i];
  if (c == '-') {
    const auto fim = SQL.find('\n', i);
    // The line break isn't part of the span; the main loop copies it as ordinary text.
    return fim == std::string::npos ? SQL.size() : fim;
  }
  if (c == '/') {
    const auto fim = SQL.find("*/", i + 2);
    return fim == std::string::npos ? SQL.size() : fim + 2;
  }
  const char fecha = c == '[' ? ']' : c;
  for (std::size_t j = i + 1; j < SQL.size(); ++j) {
    if (SQL[j] != fecha) continue;
    // Doubling counts for " and ` only; the first ] ends a bracketed name.
    if (fecha != ']' && j + 1 < SQL.size() && SQL[j + 1] == fecha) {
      ++j;  // a doubled quote stands for one
      continue;
    }
    return j + 1;
  }
  return std::string::npos;
}

bool abreTrecho(const std::string& SQL, std::size_t i) {
  const char c = SQL[i];
  if (c == '"' || c == '`' || c == '[') return true;
  // A single - or / is an operator, so the next character decides whether a comment opens.
  return (c == '-' || c == '/') && i + 1 < SQL.size() && SQL[i + 1] == (c == '-' ? '-' : '*');
}

// Reports the position counted from 1.
[[noreturn]] void recusar(std::size_t posicao) {
  throw SQLRecusado("Instrução recusada: aspas sem par a partir da posição " + std::to_string(posicao + 1) +
                    "; nada foi enviado ao banco de dados.");
}

}  // namespace

std::string CriptografarSQL(const std::string& SQL, const std::string& Chave) {
  std::string out;
  out.reserve(SQL.size() + SQL.size() / 2);
  // Read once, so all literals of a statement are judged against the same year.
  const int ano = currentYear();
  std::size_t i = 0;
  while (i < SQL.size()) {
    // Comments and quoted names go as they are: a quote inside them opens no literal.
    if (abreTrecho(SQL, i)) {
      const std::size_t fim = fimDoTrecho(SQL, i);
      if (fim == std::string::npos) recusar(i);
      out.append(SQL, i, fim - i);
      i = fim;
      continue;
    }
    if (SQL[i] != '\'') {
      out += SQL[i++];
      continue;
    }
    // Holds the value with doubled quotes undone: 'D''Or' is enciphered as D'Or.
    std::string valor;
    std::size_t j = i + 1;
    bool fechado = false;
    while (j < SQL.size()) {
      if (SQL[j] == '\'') {
        if (j + 1 < SQL.size() && SQL[j + 1] == '\'') {
          valor += '\'';
          j += 2;
          continue;
        }
        fechado = true;
        break;
      }
      valor += SQL[j++];
    }
    // Half a statement rewritten could do something else than asked: none of it is sent.
    if (!fechado) recusar(i);
    // A literal left in clear is copied from the source with its quotes, so its spelling stays
    // exact.
    if (LiteralFicaEmClaro(valor, ano))
      out.append(SQL, i, j - i + 1);
    else
      out += "'" + CryptString(true, valor, Chave) + "'";  // Base64 holds no quote
    i = j + 1;
  }
  return out;
}

// If the statement is refused, the exception leaves Resultado unchanged.
void CriptografarSQL(const std::string& SQL, const std::string& Chave, std::string& Resultado) {
  Resultado = CriptografarSQL(SQL, Chave);
}
