/*
 * Translates SQL of the dialect into what SQLite accepts, working on tokens instead of raw text.
 * tokenize keeps blanks and comments, so joining its tokens gives the input back; keywords are
 * matched on the solid tokens, and text is rebuilt from the full list. translateStatement picks
 * the path by the leading words: table and index definitions are rewritten, EMPTY TABLE and ALTER
 * TABLE become structured data for the caller, and the remaining statements pass through
 * rewriteIfNull. No state survives a call.
 */
#include "platform/engine/dialect.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/engine/engine_error.h"
#include "platform/engine/name_case.h"

namespace engine::dialect {

namespace {

// Bytes from 0x80 up count as letters, so a UTF-8 name stays in one token. Digits and $ may
// continue a word but not begin it.
bool isWordStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool isWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

bool isBlank(const Token& t) { return t.kind == TokenKind::Space || t.kind == TokenKind::Comment; }
bool isName(const Token& t) { return t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName; }
// The word must be given in upper case, since only the token is folded. A quoted "from" is a
// QuotedName and so is not taken for the keyword.
bool isWord(const Token& t, std::string_view word) { return t.kind == TokenKind::Word && upperAscii(t.text) == word; }
bool isPunct(const Token& t, char c) { return t.kind == TokenKind::Punct && t.text.size() == 1 && t.text[0] == c; }

using Tokens = std::vector<Token>;

std::string join(const Tokens& tokens, std::size_t from = 0, std::size_t to = std::string::npos) {
  std::string out;
  // The clamp lets callers pass closingParen(...) + 1 even when the parenthesis is never closed.
  to = std::min(to, tokens.size());
  for (std::size_t i = from; i < to; ++i) out += tokens[i].text;
  return out;
}

// Tokens without leading and trailing blanks.
Tokens trimmed(const Tokens& tokens) {
  std::size_t a = 0, b = tokens.size();
  while (a < b && isBlank(tokens[a])) ++a;
  while (b > a && isBlank(tokens[b - 1])) --b;
  return Tokens(tokens.begin() + static_cast<std::ptrdiff_t>(a), tokens.begin() + static_cast<std::ptrdiff_t>(b));
}

// The meaningful tokens (no blanks), for matching keywords.
Tokens solid(const Tokens& tokens) {
  Tokens out;
  for (const auto& t : tokens)
    if (!isBlank(t)) out.push_back(t);
  return out;
}

Tokens concat(Tokens a, const Tokens& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Index of the parenthesis closing the one at open; tokens.size() when unbalanced.
std::size_t closingParen(const Tokens& tokens, std::size_t open) {
  // Counting starts at open itself, which must be an opening parenthesis. For "(a(b)c)" the depth
  // goes 1, 2, 1, 0 and the answer is index 6.
  int depth = 0;
  for (std::size_t i = open; i < tokens.size(); ++i) {
    if (isPunct(tokens[i], '(')) ++depth;
    if (isPunct(tokens[i], ')') && --depth == 0) return i;
  }
  return tokens.size();
}

// Splits at commas outside parentheses.
std::vector<Tokens> splitTopLevel(const Tokens& tokens) {
  // There is one part from the start, so empty input gives one empty part, not none. "a, f(b, c)"
  // gives "a" and " f(b, c)"; blanks stay, and callers trim them.
  std::vector<Tokens> parts(1);
  int depth = 0;
  for (const auto& t : tokens) {
    if (isPunct(t, '(')) ++depth;
    if (isPunct(t, ')')) --depth;
    if (depth == 0 && isPunct(t, ',')) {
      parts.emplace_back();
      continue;
    }
    parts.back().push_back(t);
  }
  return parts;
}

// Words that carry storage options of the original engine and nothing SQLite needs:
// COMPRESS <mode>, CHARCASE <mode>, DESCRIPTION '<text>'. They stand only outside parentheses
// (after a column's type, after a key or index column list); inside them, and as the first word
// with keepFirst, such a word names a column that may well be called "description".
Tokens withoutStorageOptions(const Tokens& tokens, bool keepFirst) {
  Tokens out;
  bool first = keepFirst;
  int depth = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    // The blank test comes first, so leading blanks do not use up the protection meant for the
    // first word.
    if (!isBlank(tokens[i]) && std::exchange(first, false)) {
      out.push_back(tokens[i]);
      continue;
    }
    if (isPunct(tokens[i], '(')) ++depth;
    if (isPunct(tokens[i], ')')) --depth;
    const bool text = isWord(tokens[i], "DESCRIPTION");
    if (depth == 0 && (text || isWord(tokens[i], "COMPRESS") || isWord(tokens[i], "CHARCASE"))) {
      std::size_t j = i + 1;
      while (j < tokens.size() && isBlank(tokens[j])) ++j;
      // The word counts as an option only with a value of the right kind behind it: a string for
      // DESCRIPTION, a word or number for the other two. Otherwise it is kept as ordinary text.
      const bool value =
          j < tokens.size() && (text ? tokens[j].kind == TokenKind::String
                                     : tokens[j].kind == TokenKind::Word || tokens[j].kind == TokenKind::Number);
      // The blanks before the option go with it and those after its value stay, so one gap
      // remains: "Obs MEMO COMPRESS 5 NOT NULL" becomes "Obs MEMO NOT NULL".
      if (value) {
        while (!out.empty() && isBlank(out.back())) out.pop_back();
        i = j;
        continue;
      }
    }
    out.push_back(tokens[i]);
  }
  return out;
}

std::string normalised(const Tokens& tokens) {
  std::string out;
  for (const auto& t : solid(tokens)) {
    if (!out.empty()) out += ' ';
    out += t.kind == TokenKind::Word ? upperAscii(t.text) : t.text;
  }
  return out;
}

// A column definition: name, type (word with an optional size in parentheses) and the rest.
struct ColumnDefinition {
  std::string name;
  Tokens type;
  Tokens rest;
};

// "Valor NUMERIC(10,2) NOT NULL" gives the name Valor, the type NUMERIC(10,2) and the rest NOT
// NULL. The name keeps its quotes, so it can be written back as it was. An element that does not
// begin with a name gives nullopt.
std::optional<ColumnDefinition> parseColumn(const Tokens& element) {
  const Tokens t = trimmed(element);
  if (t.empty() || !isName(t[0])) return std::nullopt;
  ColumnDefinition def;
  def.name = t[0].text;
  std::size_t i = 1;
  while (i < t.size() && isBlank(t[i])) ++i;
  // SQLite allows a column without a type, so a word that opens one of these constraints leaves
  // the type empty and goes to the rest.
  if (i < t.size() && t[i].kind == TokenKind::Word && !isWord(t[i], "NOT") && !isWord(t[i], "NULL") &&
      !isWord(t[i], "PRIMARY") && !isWord(t[i], "DEFAULT") && !isWord(t[i], "NULLABLE")) {
    std::size_t end = i + 1;
    // Multi-word types such as DOUBLE PRECISION are not used; a size may follow.
    std::size_t j = end;
    while (j < t.size() && isBlank(t[j])) ++j;
    // closingParen answers t.size() for an unclosed size, and the min keeps end inside the list.
    if (j < t.size() && isPunct(t[j], '(')) end = std::min(closingParen(t, j) + 1, t.size());
    def.type.assign(t.begin() + static_cast<std::ptrdiff_t>(i), t.begin() + static_cast<std::ptrdiff_t>(end));
    i = end;
  }
  def.rest = trimmed(Tokens(t.begin() + static_cast<std::ptrdiff_t>(i), t.end()));
  return def;
}

// The SQLite spelling of a type of the dialect.
std::string translatedType(const Tokens& type) {
  // The first token alone decides, so a size behind a translated type is lost: MEMO(100) becomes
  // TEXT. Other types keep their full spelling, and an empty type stays empty.
  const std::string word = type.empty() ? std::string() : upperAscii(type[0].text);
  if (word == "MEMO") return "TEXT";
  if (word == "GRAPHIC") return "BLOB";
  if (word == "AUTOINC") return "INTEGER";
  return join(type);
}

std::string columnText(const std::string& name, const std::string& type, const Tokens& rest) {
  std::string out = name;
  if (!type.empty()) out += " " + type;
  const std::string r = join(trimmed(rest));
  if (!r.empty()) out += " " + r;
  return out;
}

bool isTableConstraint(const Tokens& element) {
  const Tokens s = solid(element);
  if (s.empty()) return false;
  const std::string w = upperAscii(s[0].text);
  // The kind matters: an element that begins with the quoted name "check" defines a column, not a
  // constraint.
  return s[0].kind == TokenKind::Word &&
         (w == "PRIMARY" || w == "UNIQUE" || w == "CONSTRAINT" || w == "CHECK" || w == "FOREIGN");
}

// Column names inside the parentheses of a PRIMARY KEY constraint.
std::vector<std::string> primaryKeyColumns(const Tokens& element) {
  const Tokens s = solid(element);
  std::vector<std::string> cols;
  if (s.size() < 2 || !isWord(s[0], "PRIMARY") || !isWord(s[1], "KEY")) return cols;
  bool inside = false;
  for (std::size_t i = 2; i < s.size(); ++i) {
    // Names are collected unquoted, so their count tells whether the key has a single column; the
    // first closing parenthesis ends the list.
    if (isPunct(s[i], '('))
      inside = true;
    else if (isPunct(s[i], ')'))
      break;
    else if (inside && isName(s[i]))
      cols.push_back(unquoteName(s[i].text));
  }
  return cols;
}

Tokens removeNotNull(const Tokens& rest) {
  Tokens out;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (isWord(rest[i], "NOT")) {
      std::size_t j = i + 1;
      while (j < rest.size() && isBlank(rest[j])) ++j;
      // NOT goes only together with a NULL behind it; in CHECK (a NOT IN (1, 2)) it stays.
      if (j < rest.size() && isWord(rest[j], "NULL")) {
        i = j;
        continue;
      }
    }
    if (isWord(rest[i], "NULL") || isWord(rest[i], "NULLABLE")) continue;
    out.push_back(rest[i]);
  }
  return trimmed(out);
}

bool hasNotNull(const Tokens& rest) {
  const Tokens s = solid(rest);
  // Written as i + 1 < size because size - 1 would wrap around on an empty list.
  for (std::size_t i = 0; i + 1 < s.size(); ++i)
    if (isWord(s[i], "NOT") && isWord(s[i + 1], "NULL")) return true;
  return false;
}

[[noreturn]] void unsupported(const std::string& what) { throw EngineError(kUnsupportedStatement, what); }

std::string translateCreateTableTokens(const Tokens& tokens) {
  auto parsed = parseCreateTable(join(tokens));
  // A form parseCreateTable does not read, such as CREATE TABLE ... AS SELECT, goes to SQLite
  // unchanged.
  if (!parsed) return join(tokens);
  std::vector<Tokens> elements;
  // Options are removed before the columns are parsed. Elements keep their order and number, so
  // the indices found below hold for both loops.
  for (const auto& e : parsed->elements) elements.push_back(withoutStorageOptions(tokenize(e), true));

  std::optional<std::size_t> autoincColumn;
  std::optional<std::size_t> keyElement;
  // A first pass, because the PRIMARY KEY constraint may stand before or after the AUTOINC column
  // and both must be known before anything is written.
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (isTableConstraint(elements[i])) {
      if (!primaryKeyColumns(elements[i]).empty()) keyElement = i;
      continue;
    }
    if (auto col = parseColumn(elements[i]); col && !col->type.empty() && isWord(col->type[0], "AUTOINC")) {
      if (autoincColumn) unsupported("A table can have only one AUTOINC column");
      autoincColumn = i;
    }
  }

  // "Id AUTOINC, Nome VARCHAR(20), PRIMARY KEY (Id)" becomes "Id INTEGER PRIMARY KEY
  // AUTOINCREMENT, Nome VARCHAR(20)". With PRIMARY KEY (Id, Nome) the statement is refused, since
  // the key could not move onto one column.
  std::vector<std::string> out;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (isTableConstraint(elements[i])) {
      if (autoincColumn && keyElement == i) {
        const auto keyCols = primaryKeyColumns(elements[i]);
        const auto col = parseColumn(elements[*autoincColumn]);
        if (keyCols.size() != 1 || !sameName(keyCols[0], col->name))
          unsupported("The AUTOINC column " + col->name + " must be the table's only key column");
        continue;  // the key moves onto the column itself
      }
      out.push_back(join(trimmed(elements[i])));
      continue;
    }
    auto col = parseColumn(elements[i]);
    if (!col) {
      out.push_back(join(trimmed(elements[i])));
      continue;
    }
    if (autoincColumn == i) {
      // SQLite numbers a column on its own only when it is the INTEGER PRIMARY KEY.
      out.push_back(columnText(col->name, "INTEGER PRIMARY KEY AUTOINCREMENT", col->rest));
    } else {
      out.push_back(columnText(col->name, translatedType(col->type), col->rest));
    }
  }
  parsed->elements = out;
  return parsed->build();
}

}  // namespace

std::vector<Token> tokenize(std::string_view sql) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  const std::size_t n = sql.size();
  auto push = [&](TokenKind kind, std::size_t start, std::size_t end) {
    tokens.push_back({kind, std::string(sql.substr(start, end - start))});
  };
  // A pass of this loop consumes at least one byte and puts what it consumes into exactly one
  // token, so the loop ends and no text is lost.
  while (i < n) {
    const std::size_t start = i;
    // The cast is needed: the character functions are undefined for a negative char, which a UTF-8
    // byte can be.
    const unsigned char c = static_cast<unsigned char>(sql[i]);
    if (std::isspace(c)) {
      while (i < n && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
      push(TokenKind::Space, start, i);
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      while (i < n && sql[i] != '\n') ++i;
      push(TokenKind::Comment, start, i);
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      // A comment that is never closed takes the rest of the text, as does an unclosed string or
      // quoted name below.
      const auto end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? n : end + 2;
      push(TokenKind::Comment, start, i);
    } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
      // Names in square brackets end at the first ] and know no doubling; with the other quotes,
      // 'it''s' is one token.
      const char close = c == '[' ? ']' : static_cast<char>(c);
      ++i;
      while (i < n) {
        if (sql[i] == close) {
          if (close != ']' && i + 1 < n && sql[i + 1] == close) {
            i += 2;  // a doubled quote stands for one
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      push(c == '\'' ? TokenKind::String : TokenKind::QuotedName, start, i);
    } else if (isWordStart(c)) {
      while (i < n && isWordChar(static_cast<unsigned char>(sql[i]))) ++i;
      push(TokenKind::Word, start, i);
    } else if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(sql[i + 1])))) {
      while (i < n && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '.')) {
        // A sign right after an e belongs to the number: "1.5e-3" is one token, while "1-3" is
        // three. Letters are accepted too, so 0x1F stays whole.
        const bool exponent = (sql[i] == 'e' || sql[i] == 'E') && i + 1 < n && (sql[i + 1] == '+' || sql[i + 1] == '-');
        i += exponent ? 2 : 1;
      }
      push(TokenKind::Number, start, i);
    } else {
      ++i;
      push(TokenKind::Punct, start, i);
    }
  }
  return tokens;
}

std::vector<std::string> splitStatements(std::string_view sql) {
  std::vector<std::string> out;
  Tokens current;
  auto flush = [&] {
    const Tokens t = trimmed(current);
    // Pieces of nothing but blanks and comments are dropped, so ";;" yields no statement. A
    // semicolon inside a string or comment is part of that token and does not split.
    if (!solid(t).empty()) out.push_back(join(t));
    current.clear();
  };
  for (auto& t : tokenize(sql)) {
    if (isPunct(t, ';'))
      flush();
    else
      current.push_back(std::move(t));
  }
  // The last statement needs no semicolon of its own.
  flush();
  return out;
}

// SQLite's IFNULL takes two arguments, the dialect's also three: IFNULL(x, 0, y) becomes (CASE
// WHEN (x) IS NULL THEN (0) ELSE (y) END). Working on tokens keeps the word untouched inside
// strings, comments and quoted names.
std::string rewriteIfNull(std::string_view sql) {
  const Tokens tokens = tokenize(sql);
  std::string out;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (isWord(tokens[i], "IFNULL")) {
      std::size_t open = i + 1;
      while (open < tokens.size() && isBlank(tokens[open])) ++open;
      if (open < tokens.size() && isPunct(tokens[open], '(')) {
        const std::size_t close = closingParen(tokens, open);
        if (close < tokens.size()) {
          const Tokens inner(tokens.begin() + static_cast<std::ptrdiff_t>(open + 1),
                             tokens.begin() + static_cast<std::ptrdiff_t>(close));
          const auto args = splitTopLevel(inner);
          if (args.size() == 3) {
            // The recursion handles calls nested in the arguments. The added parentheses keep
            // operators inside an argument, or next to the call, from binding differently than
            // before.
            out += "(CASE WHEN (" + rewriteIfNull(join(trimmed(args[0]))) + ") IS NULL THEN (" +
                   rewriteIfNull(join(trimmed(args[1]))) + ") ELSE (" + rewriteIfNull(join(trimmed(args[2]))) +
                   ") END)";
          } else {
            out += tokens[i].text + "(" + rewriteIfNull(join(inner)) + ")";
          }
          // Everything up to the closing parenthesis has been written, so the loop goes on behind
          // it.
          i = close;
          continue;
        }
      }
    }
    out += tokens[i].text;
  }
  return out;
}

std::optional<CreateTable> parseCreateTable(std::string_view sql) {
  const Tokens tokens = tokenize(sql);
  std::size_t i = 0;
  auto skip = [&] {
    while (i < tokens.size() && isBlank(tokens[i])) ++i;
  };
  // Steps over blanks in any case, but over the word only when it matches, so calls can be chained
  // to try alternatives.
  auto expectWord = [&](std::string_view w) {
    skip();
    if (i < tokens.size() && isWord(tokens[i], w)) {
      ++i;
      return true;
    }
    return false;
  };
  if (!expectWord("CREATE")) return std::nullopt;
  // The head is put together afresh, so the result has one spelling whatever the case, blanks or
  // comments of the input; TEMP becomes TEMPORARY.
  std::string head = "CREATE ";
  if (expectWord("TEMPORARY") || expectWord("TEMP")) head += "TEMPORARY ";
  if (!expectWord("TABLE")) return std::nullopt;
  head += "TABLE";
  // A failed match may already have consumed IF, so the position is restored. In "CREATE TABLE if
  // (a INT)" the word is then read as the table's name.
  const std::size_t mark = i;
  if (expectWord("IF") && expectWord("NOT") && expectWord("EXISTS"))
    head += " IF NOT EXISTS";
  else
    i = mark;
  skip();
  if (i >= tokens.size() || !isName(tokens[i])) return std::nullopt;
  CreateTable ct;
  ct.head = head;
  ct.name = tokens[i++].text;
  skip();
  // A name with a schema in front (main.t) also ends here, because a dot follows instead of the
  // parenthesis.
  if (i >= tokens.size() || !isPunct(tokens[i], '(')) return std::nullopt;
  const std::size_t close = closingParen(tokens, i);
  if (close >= tokens.size()) return std::nullopt;
  const Tokens inner(tokens.begin() + static_cast<std::ptrdiff_t>(i + 1),
                     tokens.begin() + static_cast<std::ptrdiff_t>(close));
  for (const auto& e : splitTopLevel(inner)) {
    const std::string text = join(trimmed(e));
    if (!text.empty()) ct.elements.push_back(text);
  }
  // Whatever follows the definitions held storage options of the original engine; it is dropped.
  return ct;
}

std::string CreateTable::build() const { return buildWithName(name); }

// The name goes in as given, so the caller must quote it where that is needed.
std::string CreateTable::buildWithName(std::string_view otherName) const {
  std::string out = head + " " + std::string(otherName) + " (";
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i) out += ", ";
    out += elements[i];
  }
  return out + ")";
}

// Gives the CREATE TABLE text with one column changed, or nullopt when the column already is as
// wanted. An unreadable definition or an unknown column throws.
std::optional<std::string> redefineColumn(std::string_view createSql, std::string_view column,
                                          std::string_view redefinition) {
  auto ct = parseCreateTable(createSql);
  if (!ct) throw EngineError(kUnsupportedStatement, "Cannot read the definition of the table");
  const Tokens change = trimmed(tokenize(redefinition));
  for (auto& element : ct->elements) {
    const Tokens et = tokenize(element);
    if (isTableConstraint(et)) continue;
    auto col = parseColumn(et);
    if (!col || !sameName(col->name, column)) continue;

    // The present type and constraints are the starting point. "VARCHAR(40) NOT NULL" turns "Nome
    // VARCHAR(20)" into "Nome VARCHAR(40) NOT NULL", while "NOT NULL" alone leaves VARCHAR(20) in
    // place.
    std::string type = join(col->type);
    Tokens rest = col->rest;
    // The redefinition read as a column definition of a placeholder name.
    auto wanted = parseColumn(concat({Token{TokenKind::Word, "x"}, Token{TokenKind::Space, " "}}, change));
    if (wanted && !wanted->type.empty()) type = translatedType(wanted->type);
    const Tokens changeSolid = solid(change);
    bool nullable = false, notNull = false;
    for (std::size_t k = 0; k < changeSolid.size(); ++k) {
      if (isWord(changeSolid[k], "NULLABLE")) nullable = true;
      if (isWord(changeSolid[k], "NOT") && k + 1 < changeSolid.size() && isWord(changeSolid[k + 1], "NULL"))
        notNull = true;
    }
    if (nullable) rest = removeNotNull(rest);
    // Without the second test, a column that already has the constraint would get it twice and
    // never compare as unchanged.
    if (notNull && !hasNotNull(rest)) {
      rest.push_back(Token{TokenKind::Space, " "});
      rest.push_back(Token{TokenKind::Word, "NOT"});
      rest.push_back(Token{TokenKind::Space, " "});
      rest.push_back(Token{TokenKind::Word, "NULL"});
    }
    const std::string updated = columnText(col->name, type, rest);
    // Compared in normalised form, so a difference in case, blanks or comments alone does not
    // count as a change.
    if (normalised(tokenize(updated)) == normalised(et)) return std::nullopt;
    element = updated;
    return ct->build();
  }
  throw EngineError(kUnsupportedStatement, "Column " + std::string(column) + " not found");
}

Statement translateStatement(std::string_view statement) {
  const Tokens tokens = tokenize(statement);
  const Tokens s = solid(tokens);
  Statement out;
  // The original text is the default answer: wherever out is returned early, SQLite gets the
  // statement unchanged and judges it itself.
  out.sql = std::string(statement);
  if (s.empty()) return out;

  if (isWord(s[0], "CREATE")) {
    const bool table = (s.size() > 1 && isWord(s[1], "TABLE")) ||
                       (s.size() > 2 && (isWord(s[1], "TEMPORARY") || isWord(s[1], "TEMP")) && isWord(s[2], "TABLE"));
    // Only tables and indexes carry storage options; a view or a trigger is a query's text.
    const bool index =
        (s.size() > 1 && isWord(s[1], "INDEX")) || (s.size() > 2 && isWord(s[1], "UNIQUE") && isWord(s[2], "INDEX"));
    if (table)
      out.sql = translateCreateTableTokens(tokens);
    else if (index)
      out.sql = join(withoutStorageOptions(tokens, true));
    return out;
  }

  // SQLite has no such statement, so a malformed one is refused here instead of being passed on.
  if (isWord(s[0], "EMPTY") && s.size() >= 3 && isWord(s[1], "TABLE")) {
    std::size_t k = 2;
    if (s.size() >= 5 && isWord(s[2], "IF") && isWord(s[3], "EXISTS")) {
      out.ifExists = true;
      k = 4;
    }
    // The name must be the last token; anything behind it, including the dot of a qualified name,
    // makes the statement malformed.
    if (k + 1 == s.size() && isName(s[k])) {
      out.kind = Statement::Kind::EmptyTable;
      out.table = unquoteName(s[k].text);
      return out;
    }
    unsupported("Malformed EMPTY TABLE statement");
  }

  if (isWord(s[0], "ALTER") && s.size() >= 3 && isWord(s[1], "TABLE")) {
    std::size_t k = 2;
    bool ifExists = false;
    if (s.size() >= 5 && isWord(s[2], "IF") && isWord(s[3], "EXISTS")) {
      ifExists = true;
      k = 4;
    }
    if (k >= s.size() || !isName(s[k])) return out;
    const std::string table = unquoteName(s[k].text);
    // The clauses start after the table name in the full token list.
    std::size_t pos = 0, seen = 0;
    // k counts meaningful tokens, but the clauses need their blanks, so the same token is looked
    // up in the full list. In "ALTER TABLE t ADD c INT", k = 2 and pos stops at 4.
    for (; pos < tokens.size(); ++pos)
      if (!isBlank(tokens[pos]) && seen++ == k) break;
    const Tokens clausesTokens(tokens.begin() + static_cast<std::ptrdiff_t>(pos + 1), tokens.end());
    std::vector<AlterClause> clauses;
    // One statement may hold several clauses: "ADD a INT, DROP b" gives two. The comma in
    // NUMERIC(10,2) does not split, as it stands in parentheses.
    for (const auto& raw : splitTopLevel(clausesTokens)) {
      const Tokens c = trimmed(raw);
      const Tokens cs = solid(c);
      if (cs.empty()) return out;
      AlterClause clause;
      std::size_t first = 1;  // solid index of the column name
      if (isWord(cs[0], "LAST") && cs.size() == 3 && isWord(cs[1], "AUTOINC") && cs[2].kind == TokenKind::Number) {
        clause.kind = AlterClause::Kind::LastAutoinc;
        clause.value = std::stoll(cs[2].text);
        clauses.push_back(clause);
        continue;
      }
      if (isWord(cs[0], "ADD"))
        clause.kind = AlterClause::Kind::Add;
      else if (isWord(cs[0], "REDEFINE"))
        clause.kind = AlterClause::Kind::Redefine;
      else if (isWord(cs[0], "DROP"))
        clause.kind = AlterClause::Kind::Drop;
      else
        return out;  // another ALTER form: SQLite decides
      // Each optional part moves first onward: in "ADD COLUMN IF NOT EXISTS Obs MEMO" it goes from
      // 1 to 2 to 5, where Obs stands.
      if (first < cs.size() && isWord(cs[first], "COLUMN")) ++first;
      if (clause.kind == AlterClause::Kind::Add && first + 2 < cs.size() && isWord(cs[first], "IF") &&
          isWord(cs[first + 1], "NOT") && isWord(cs[first + 2], "EXISTS")) {
        clause.onlyIfNeeded = true;
        first += 3;
      } else if (clause.kind == AlterClause::Kind::Drop && first + 1 < cs.size() && isWord(cs[first], "IF") &&
                 isWord(cs[first + 1], "EXISTS")) {
        clause.onlyIfNeeded = true;
        first += 2;
      }
      if (first >= cs.size() || !isName(cs[first])) return out;
      clause.column = unquoteName(cs[first].text);
      // The definition is everything after the column name.
      std::size_t at = 0, count = 0;
      // The same lookup as for the table name, now within the clause; at ends on the column name.
      for (; at < c.size(); ++at)
        if (!isBlank(c[at]) && count++ == first) break;
      const Tokens after = trimmed(Tokens(c.begin() + static_cast<std::ptrdiff_t>(at + 1), c.end()));
      if (clause.kind == AlterClause::Kind::Add) {
        // The name is put back in front so that parseColumn sees a whole definition; for "ADD Obs
        // MEMO" the clause then holds "Obs TEXT".
        auto col = parseColumn(concat({c[at], Token{TokenKind::Space, " "}}, after));
        if (col && !col->type.empty() && isWord(col->type[0], "AUTOINC"))
          unsupported("An AUTOINC column cannot be added to an existing table");
        clause.definition =
            col ? columnText(cs[first].text, translatedType(col->type), withoutStorageOptions(col->rest, false)) : "";
      } else {
        // A redefinition stays in the dialect's types, since redefineColumn translates them
        // itself.
        clause.definition = join(after);
      }
      clauses.push_back(clause);
    }
    // Filled only after all clauses were understood, so one unknown clause leaves the whole
    // statement to SQLite and not half of it here.
    out.kind = Statement::Kind::AlterTable;
    out.table = table;
    out.ifExists = ifExists;
    out.clauses = std::move(clauses);
    return out;
  }

  out.sql = rewriteIfNull(statement);
  return out;
}

std::vector<FromItem> fromItems(std::string_view select) {
  const Tokens s = solid(tokenize(select));
  std::vector<FromItem> items;
  int depth = 0;
  std::size_t i = 0;
  // The depth count passes over a FROM inside parentheses, such as that of a sub-select in the
  // column list.
  for (; i < s.size(); ++i) {
    if (isPunct(s[i], '(')) ++depth;
    if (isPunct(s[i], ')')) --depth;
    if (depth == 0 && isWord(s[i], "FROM")) break;
  }
  if (i >= s.size()) return items;
  static const char* const kEnd[] = {"WHERE", "GROUP",  "ORDER",     "HAVING", "LIMIT",
                                     "UNION", "EXCEPT", "INTERSECT", "WINDOW"};
  FromItem current;
  // expectingAlias means the table's place is taken, so the next name is its alias; inOn means a
  // join condition is being passed over until the next comma or JOIN.
  bool expectingAlias = false, inOn = false;
  auto flush = [&] {
    // A sub-select has an alias but no table: "FROM Clientes c LEFT JOIN (SELECT 1) s ON c.id =
    // s.id" gives Clientes with c, then an empty table with s.
    if (!current.table.empty() || !current.alias.empty()) items.push_back(current);
    current = {};
    expectingAlias = false;
    inOn = false;
  };
  for (++i; i < s.size(); ++i) {
    const Token& t = s[i];
    if (isPunct(t, '(')) {
      // The min keeps i on the last token when the parenthesis is never closed, so the loop simply
      // ends.
      i = std::min(closingParen(s, i), s.size() - 1);  // a sub-select: only its alias counts
      expectingAlias = true;
      continue;
    }
    if (isPunct(t, ';')) break;
    if (t.kind == TokenKind::Word &&
        std::any_of(std::begin(kEnd), std::end(kEnd), [&](const char* w) { return isWord(t, w); }))
      break;
    if (isPunct(t, ',') || isWord(t, "JOIN")) {
      flush();
      continue;
    }
    if (isWord(t, "ON") || isWord(t, "USING")) {
      inOn = true;
      continue;
    }
    if (inOn || isWord(t, "LEFT") || isWord(t, "RIGHT") || isWord(t, "INNER") || isWord(t, "OUTER") ||
        isWord(t, "CROSS") || isWord(t, "NATURAL") || isWord(t, "FULL"))
      continue;
    if (isWord(t, "AS")) {
      expectingAlias = true;
      continue;
    }
    if (!isName(t)) continue;
    if (current.table.empty() && !expectingAlias) {
      current.table = unquoteName(t.text);
      // schema.table
      if (i + 2 < s.size() && isPunct(s[i + 1], '.') && isName(s[i + 2])) {
        // Only the table's name is kept; the schema in front of the dot is dropped.
        current.table = unquoteName(s[i + 2].text);
        i += 2;
      }
      expectingAlias = true;
    } else if (current.alias.empty()) {
      // This holds with or without AS; further names before the next comma or JOIN are ignored.
      current.alias = unquoteName(t.text);
    }
  }
  flush();
  return items;
}

std::string qualifyColumn(std::string_view sql, std::string_view column, std::string_view qualifier) {
  const Tokens tokens = tokenize(sql);
  // The nearest token that is not blank, forwards (1) or backwards (-1), or null at either end.
  // The index is signed so that it can step below zero and stop.
  auto neighbour = [&](std::size_t i, int step) -> const Token* {
    for (auto k = static_cast<std::ptrdiff_t>(i) + step; k >= 0 && k < static_cast<std::ptrdiff_t>(tokens.size());
         k += step)
      if (!isBlank(tokens[static_cast<std::size_t>(k)])) return &tokens[static_cast<std::size_t>(k)];
    return nullptr;
  };
  std::string out;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    // A sub-select has its own FROM list: its columns mean what they mean there.
    if (isPunct(t, '(')) {
      const Token* inner = neighbour(i, 1);
      if (inner && (isWord(*inner, "SELECT") || isWord(*inner, "WITH") || isWord(*inner, "VALUES"))) {
        const std::size_t close = closingParen(tokens, i);
        // Copied unchanged up to and including the closing parenthesis. Other parentheses are
        // walked through, so a column in "(a + b)" is still found.
        out += join(tokens, i, close + 1);
        i = close;
        continue;
      }
    }
    if (isName(t) && sameName(unquoteName(t.text), column)) {
      const Token* before = neighbour(i, -1);
      const Token* after = neighbour(i, 1);
      const bool qualified = before && isPunct(*before, '.');
      const bool isQualifier = after && isPunct(*after, '.');
      const bool isAlias = before && isWord(*before, "AS");
      const bool isCall = after && isPunct(*after, '(');
      // Left alone are a name that already has a qualifier, one that is a qualifier, an alias
      // behind AS and a function's name. With column id and qualifier t, "Id = 1 AND c.Id > 0"
      // becomes "t.Id = 1 AND c.Id > 0".
      if (!qualified && !isQualifier && !isAlias && !isCall) {
        out += std::string(qualifier) + "." + t.text;
        continue;
      }
    }
    out += t.text;
  }
  return out;
}

// A quote inside the name is doubled, so it cannot end the name early: a"b becomes "a""b", which
// unquoteName turns back.
std::string quoteName(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string unquoteName(std::string_view name) {
  if (name.size() >= 2) {
    const char open = name.front(), close = name.back();
    if ((open == '"' && close == '"') || (open == '`' && close == '`')) {
      std::string out;
      for (std::size_t i = 1; i + 1 < name.size(); ++i) {
        out += name[i];
        // The bound keeps the closing quote from being taken as the second half of a pair.
        if (name[i] == open && i + 2 < name.size() && name[i + 1] == open) ++i;
      }
      return out;
    }
    if (open == '[' && close == ']') return std::string(name.substr(1, name.size() - 2));
  }
  // A name without a matching pair of quotes is returned as it is, so unquoting a plain name does
  // no harm.
  return std::string(name);
}

// Quoting and case make no difference here: "Id", [ID] and id are the same name.
bool sameName(std::string_view a, std::string_view b) {
  return upperAscii(unquoteName(a)) == upperAscii(unquoteName(b));
}

}  // namespace engine::dialect
