#include "platform/engine/statement_runner.h"

#include <optional>

#include "platform/engine/dialect.h"
#include "platform/engine/engine_error.h"

namespace engine {

namespace {

using dialect::AlterClause;
using dialect::quoteName;
using dialect::Statement;

// Runs body as one unit: what it changed stays only when it ends normally; on an exception
// nothing of it stays. On its own it takes the write lock at once (waiting like any writer), so
// that no other writer slips in between two of its statements.
template <typename Body>
auto asOneUnit(SqliteConnection& c, Body body) {
  const bool outermost = sqlite3_get_autocommit(c.handle()) != 0;
  c.exec(outermost ? "BEGIN IMMEDIATE" : "SAVEPOINT zaltor_unit");
  try {
    auto result = body();
    c.exec(outermost ? "COMMIT" : "RELEASE zaltor_unit");
    return result;
  } catch (...) {
    // Some failures end the transaction themselves; then there is nothing left to undo.
    if (!sqlite3_get_autocommit(c.handle()))
      sqlite3_exec(c.handle(), outermost ? "ROLLBACK" : "ROLLBACK TO zaltor_unit; RELEASE zaltor_unit", nullptr,
                   nullptr, nullptr);
    throw;
  }
}

[[noreturn]] void noSuchTable(const std::string& table) {
  throw EngineError(kSqliteErrorBase + SQLITE_ERROR, "no such table: " + table);
}

// The FROM item whose table has the column, as the qualifier to write before it.
std::optional<std::string> qualifierFor(SqliteConnection& c, const std::string& sql, const std::string& column) {
  for (const auto& item : dialect::fromItems(sql)) {
    if (item.table.empty() || !c.tableExists(item.table) || !c.columnExists(item.table, column)) continue;
    return item.alias.empty() ? quoteName(item.table) : quoteName(item.alias);
  }
  return std::nullopt;
}

// Prepares and runs one plain statement. A column that two joined tables share and the
// statement names without its table is taken from the first table of the FROM list that has it,
// as the system's statements expect.
ResultSet runPlain(SqliteConnection& c, std::string sql, const std::vector<Value>& params) {
  static constexpr std::string_view kAmbiguous = "ambiguous column name: ";
  for (int attempt = 0;; ++attempt) {
    sqlite3_stmt* probe = nullptr;
    const int rc = sqlite3_prepare_v2(c.handle(), sql.c_str(), static_cast<int>(sql.size()), &probe, nullptr);
    sqlite3_finalize(probe);
    if (rc == SQLITE_OK) break;
    const std::string message = sqlite3_errmsg(c.handle());
    if (attempt < 8 && message.starts_with(kAmbiguous)) {
      const std::string column = message.substr(kAmbiguous.size());
      if (auto qualifier = qualifierFor(c, sql, column)) {
        sql = dialect::qualifyColumn(sql, column, *qualifier);
        continue;
      }
    }
    c.fail();
  }
  return c.query(sql, params);
}

// SQLite cannot change a column's type or nullability in place: the table is built again with
// the new definition, its rows copied, its indexes and its numbering counter restored.
void rebuildTable(SqliteConnection& c, const std::string& table, const std::string& newCreateSql) {
  const auto parsed = dialect::parseCreateTable(newCreateSql);
  if (!parsed) throw EngineError(kUnsupportedStatement, "Cannot read the definition of the table " + table);
  const std::string temp = quoteName("zaltor_redefine_" + table);
  c.exec("SAVEPOINT zaltor_redefine");
  try {
    std::optional<Value> counter;
    if (c.tableExists("sqlite_sequence")) {
      const ResultSet seq = c.query("SELECT seq FROM sqlite_sequence WHERE name = ?1 COLLATE NOCASE", {Value(table)});
      if (!seq.rows.empty()) counter = seq.rows[0][0];
    }
    const auto indexes = c.indexSql(table);
    c.exec("DROP TABLE IF EXISTS " + temp);
    c.exec(parsed->buildWithName(temp));
    c.exec("INSERT INTO " + temp + " SELECT * FROM " + quoteName(table));
    c.exec("DROP TABLE " + quoteName(table));
    c.exec("ALTER TABLE " + temp + " RENAME TO " + quoteName(table));
    for (const auto& index : indexes) c.exec(index);
    if (counter) {
      c.query("DELETE FROM sqlite_sequence WHERE name = ?1 COLLATE NOCASE", {Value(table)});
      c.query("INSERT INTO sqlite_sequence(name, seq) VALUES(?1, ?2)", {Value(table), *counter});
    }
    c.exec("RELEASE zaltor_redefine");
  } catch (...) {
    sqlite3_exec(c.handle(), "ROLLBACK TO zaltor_redefine; RELEASE zaltor_redefine", nullptr, nullptr, nullptr);
    throw;
  }
}

// LAST AUTOINC n: the next number the table gives is n + 1 (or more, when a higher one is in use).
void setLastAutoinc(SqliteConnection& c, const std::string& table, std::int64_t value) {
  if (c.tableSql(table).find("AUTOINCREMENT") == std::string::npos) return;  // nothing numbers itself there
  c.query("DELETE FROM sqlite_sequence WHERE name = ?1 COLLATE NOCASE", {Value(table)});
  c.query("INSERT INTO sqlite_sequence(name, seq) VALUES(?1, ?2)", {Value(table), Value(value)});
}

ResultSet runAlterClauses(SqliteConnection& c, const Statement& st) {
  for (const AlterClause& clause : st.clauses) {
    switch (clause.kind) {
      case AlterClause::Kind::Add:
        if (clause.onlyIfNeeded && c.columnExists(st.table, clause.column)) break;
        c.exec("ALTER TABLE " + quoteName(st.table) + " ADD COLUMN " + clause.definition);
        break;
      case AlterClause::Kind::Drop:
        if (clause.onlyIfNeeded && !c.columnExists(st.table, clause.column)) break;
        c.exec("ALTER TABLE " + quoteName(st.table) + " DROP COLUMN " + quoteName(clause.column));
        break;
      case AlterClause::Kind::Redefine:
        if (auto changed = dialect::redefineColumn(c.tableSql(st.table), clause.column, clause.definition))
          rebuildTable(c, st.table, *changed);
        break;
      case AlterClause::Kind::LastAutoinc:
        setLastAutoinc(c, st.table, clause.value);
        break;
    }
  }
  return {};
}

// The clauses of one ALTER TABLE change the table together or not at all.
ResultSet runAlter(SqliteConnection& c, const Statement& st) {
  if (!c.tableExists(st.table)) {
    if (st.ifExists) return {};
    noSuchTable(st.table);
  }
  if (st.clauses.size() < 2) return runAlterClauses(c, st);
  return asOneUnit(c, [&] { return runAlterClauses(c, st); });
}

ResultSet runOne(SqliteConnection& c, const std::string& text, const std::vector<Value>& params) {
  const Statement st = dialect::translateStatement(text);
  switch (st.kind) {
    case Statement::Kind::AlterTable:
      return runAlter(c, st);
    case Statement::Kind::EmptyTable:
      if (!c.tableExists(st.table)) {
        if (st.ifExists) return {};
        noSuchTable(st.table);
      }
      return c.query("DELETE FROM " + quoteName(st.table));
    case Statement::Kind::Plain:
      break;
  }
  return runPlain(c, st.sql, params);
}

}  // namespace

ResultSet runSql(SqliteConnection& connection, std::string_view sql, const std::vector<Value>& params) {
  std::lock_guard lock(connection.mutex());
  const auto statements = dialect::splitStatements(sql);
  if (!params.empty() && statements.size() != 1)
    throw EngineError(kUnsupportedStatement, "Parameters need exactly one statement");
  if (statements.size() < 2) return statements.empty() ? ResultSet{} : runOne(connection, statements[0], params);
  // The statements of one text are one unit: a failure part-way leaves none of them done, so
  // running the text again repeats nothing.
  return asOneUnit(connection, [&] {
    ResultSet last;
    for (const auto& statement : statements) last = runOne(connection, statement, params);
    return last;
  });
}

}  // namespace engine
