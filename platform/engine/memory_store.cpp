/*
 * Keeps one in-memory SQLite database for the whole process, where callers run SQL, copy a result
 * into a table or look up table names. The connection is the shared state, and the table methods
 * hold its mutex for their whole run. replaceTable prepares the text of both statements first,
 * then swaps the table inside a savepoint.
 */
#include "platform/engine/memory_store.h"

#include <set>

#include "platform/engine/dialect.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/name_case.h"
#include "platform/engine/session.h"
#include "platform/engine/statement_runner.h"

namespace engine {

MemoryStore& MemoryStore::instance() {
  static MemoryStore store;
  return store;
}

MemoryStore::MemoryStore() : connection_(":memory:", kMemoryDatabase) {}

ResultSet MemoryStore::execute(const std::string& sql, const std::vector<Value>& params) {
  return runSql(connection_, sql, params);
}

void MemoryStore::replaceTable(const std::string& name, const ResultSet& result) {
  if (name.empty()) throw EngineError(kUnsupportedStatement, "A table in Memory needs a name");
  if (result.columns.empty()) throw EngineError(kUnsupportedStatement, "A result without columns cannot be kept");
  std::lock_guard lock(connection_.mutex());
  std::string create = "CREATE TABLE " + dialect::quoteName(name) + " (";
  std::string insert = "INSERT INTO " + dialect::quoteName(name) + " VALUES (";
  std::set<std::string> used;
  for (std::size_t i = 0; i < result.columns.size(); ++i) {
    const Column& c = result.columns[i];
    std::string columnName = c.name;
    // Case is folded because SQLite takes a and A for the same column. The suffix counts on until
    // the name is free: a, a_1, a become a, a_1, a_2.
    for (int n = 1; used.count(upperAscii(columnName)); ++n) columnName = c.name + "_" + std::to_string(n);
    used.insert(upperAscii(columnName));
    const std::string type = c.declaredType.empty() ? declaredTypeForKind(c.kind) : c.declaredType;
    if (i) {
      create += ", ";
      insert += ", ";
    }
    create += dialect::quoteName(columnName) + (type.empty() ? "" : " " + type);
    insert += "?" + std::to_string(i + 1);
  }
  create += ")";
  insert += ")";

  // A savepoint also works inside a transaction already open. Drop, create and inserts are undone
  // together, so a failing row brings the old table back.
  connection_.exec("SAVEPOINT zaltor_memory");
  try {
    connection_.exec("DROP TABLE IF EXISTS " + dialect::quoteName(name));
    connection_.exec(create);
    PreparedStatement st(connection_, insert);
    for (const Row& row : result.rows) {
      st.bind(row);
      st.step();
      st.reset();
    }
    connection_.exec("RELEASE zaltor_memory");
  } catch (...) {
    // ROLLBACK TO leaves the savepoint on the stack, hence the RELEASE. The result is ignored so
    // that the caller gets the first error.
    sqlite3_exec(connection_.handle(), "ROLLBACK TO zaltor_memory; RELEASE zaltor_memory", nullptr, nullptr, nullptr);
    throw;
  }
}

bool MemoryStore::tableExists(const std::string& name) {
  std::lock_guard lock(connection_.mutex());
  return connection_.tableExists(name);
}

std::vector<std::string> MemoryStore::tableNames() {
  std::lock_guard lock(connection_.mutex());
  std::vector<std::string> out;
  for (const auto& row : connection_.query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name").rows)
    out.push_back(std::get<std::string>(row[0]));
  return out;
}

}  // namespace engine
