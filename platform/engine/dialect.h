#pragma once
// The SQL dialect the system speaks, translated to SQLite. Pure text work: what needs the
// database (does a column exist, what is a table's current definition) is done by the statement
// runner with the pieces these functions return.
//
// Forms translated here: CREATE TABLE with AUTOINC, MEMO, GRAPHIC and index COMPRESS clauses;
// ALTER TABLE [IF EXISTS] t ADD [IF NOT EXISTS] / REDEFINE / DROP [IF EXISTS] / LAST AUTOINC n;
// EMPTY TABLE [IF EXISTS] t; IFNULL(x, whenNull, otherwise). Everything else passes untouched.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::dialect {

enum class TokenKind { Word, Number, String, QuotedName, Punct, Space, Comment };

struct Token {
  TokenKind kind;
  std::string text;
};

std::vector<Token> tokenize(std::string_view sql);

// The statements of a text separated by ";" outside literals and comments; blank ones dropped.
std::vector<std::string> splitStatements(std::string_view sql);

// IFNULL with three arguments becomes a CASE; IFNULL with two (SQLite's own) stays.
std::string rewriteIfNull(std::string_view sql);

struct AlterClause {
  enum class Kind { Add, Redefine, Drop, LastAutoinc };
  Kind kind = Kind::Add;
  std::string column;
  std::string definition;     // Add: the translated column definition; Redefine: what follows the name
  bool onlyIfNeeded = false;  // ADD IF NOT EXISTS, DROP IF EXISTS
  std::int64_t value = 0;     // LAST AUTOINC
};

struct Statement {
  enum class Kind { Plain, AlterTable, EmptyTable };
  Kind kind = Kind::Plain;
  std::string sql;  // Plain: the SQLite statement
  std::string table;
  bool ifExists = false;
  std::vector<AlterClause> clauses;
};

// Throws EngineError (kUnsupportedStatement) for a form SQLite cannot hold, such as an
// AUTOINC column that is not the table's key.
Statement translateStatement(std::string_view statement);

// A CREATE TABLE statement taken apart: its head ("CREATE TABLE [IF NOT EXISTS]"), the table
// name as written, and the column and constraint definitions, each trimmed.
struct CreateTable {
  std::string head;
  std::string name;
  std::vector<std::string> elements;
  std::string build() const;
  std::string buildWithName(std::string_view otherName) const;
};
std::optional<CreateTable> parseCreateTable(std::string_view sql);

// Applies "REDEFINE column <redefinition>" to a stored CREATE TABLE text: a new type replaces
// the old one, NULLABLE drops NOT NULL, NOT NULL adds it; other constraints stay. Returns the new
// statement, or nullopt when the column already has that definition. Throws EngineError when the
// column does not exist.
std::optional<std::string> redefineColumn(std::string_view createSql, std::string_view column,
                                          std::string_view redefinition);

// The tables of a SELECT's FROM list in order, with their aliases (empty when none).
struct FromItem {
  std::string table;
  std::string alias;
};
std::vector<FromItem> fromItems(std::string_view select);

// Writes qualifier + "." before every unqualified use of column.
std::string qualifyColumn(std::string_view sql, std::string_view column, std::string_view qualifier);

// "name" with inner double quotes doubled; and back (also for [name] and `name`).
std::string quoteName(std::string_view name);
std::string unquoteName(std::string_view name);
bool sameName(std::string_view a, std::string_view b);

}  // namespace engine::dialect
