#pragma once
// One SQLite connection with the settings every database of the engine uses, and the few
// schema questions the statement runner asks.
#include <sqlite3.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/value.h"

namespace engine {

class SqliteConnection {
 public:
  // Opens the file (creating it), or an in-memory database for ":memory:". folder names the
  // database in errors. Throws EngineError.
  SqliteConnection(const std::string& path, std::string folder);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  sqlite3* handle() const { return db_; }
  const std::string& folder() const { return folder_; }
  // Callers hold it around a statement and the questions that go with it.
  std::recursive_mutex& mutex() { return mutex_; }

  // From now on every statement is checked against the rights on this database
  // (access_rules.h); a refused one fails with kAccessDenied and the reason.
  void restrictTo(unsigned rights);
  bool restricted() const { return restricted_; }
  unsigned rights() const { return rights_; }
  // Makes the statement running now (from another thread) stop with an error.
  void interrupt() { sqlite3_interrupt(db_); }
  // While deferred, a commit no longer waits for the disk (it stays safe from a crash of the
  // program, not yet from a power cut). Switching back waits once for everything committed
  // meanwhile, so afterwards it is as durable as if each commit had waited. Throws EngineError.
  void deferDurability(bool deferred);

  [[noreturn]] void fail() const;
  void exec(const std::string& sql);
  // Runs one statement with its parameters and reads every row.
  ResultSet query(const std::string& sql, const std::vector<Value>& params = {});

  bool tableExists(const std::string& table);
  bool columnExists(const std::string& table, const std::string& column);
  std::string tableSql(const std::string& table);
  std::vector<std::string> indexSql(const std::string& table);

 private:
  sqlite3* db_ = nullptr;
  std::string folder_;
  std::recursive_mutex mutex_;
  bool restricted_ = false;
  unsigned rights_ = 0;
  // Why the last statement was refused by the rights check (empty: it was not).
  mutable std::string denial_;
};

// A prepared statement; finalised when it goes.
class PreparedStatement {
 public:
  PreparedStatement(SqliteConnection& connection, const std::string& sql);
  ~PreparedStatement();
  PreparedStatement(const PreparedStatement&) = delete;
  PreparedStatement& operator=(const PreparedStatement&) = delete;

  void bind(const std::vector<Value>& params);
  // Steps through every row, collecting them; the statement is reset afterwards.
  ResultSet readAll();
  // Steps once; true when a row is there.
  bool step();
  void reset();
  Value column(int index) const;
  sqlite3_stmt* handle() const { return stmt_; }

 private:
  SqliteConnection& connection_;
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace engine
