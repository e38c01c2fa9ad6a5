#pragma once
// A query: SQL text run in a database of a session (both given by name), its result read
// through a cursor, fields by name, and an optional filter on the rows already read.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/value.h"

namespace engine {

class Query {
 public:
  // name is the component name the system gives the query; a query without one gets a unique
  // name, since its results in "Memory" are kept under it.
  explicit Query(std::string name = {});

  const std::string& name() const { return name_; }
  const std::string& sessionName() const { return sessionName_; }
  void setSessionName(std::string name) { sessionName_ = std::move(name); }
  const std::string& databaseName() const { return databaseName_; }
  void setDatabaseName(std::string name) { databaseName_ = std::move(name); }
  const std::string& sql() const { return sql_; }
  void setSql(std::string sql) { sql_ = std::move(sql); }

  // Runs the SQL and keeps its rows for the cursor. Throws EngineError.
  void open();
  // Runs the SQL for its effect; the query stays closed. Throws EngineError.
  void execSql();
  void close();
  bool active() const { return active_; }
  std::int64_t rowsAffected() const { return rowsAffected_; }

  // Cursor over the rows (the filtered ones while a filter is set).
  void first();
  void next();
  void prior();
  void last();
  bool eof() const;
  bool bof() const { return bof_; }
  int recordCount() const;
  bool isEmpty() const { return recordCount() == 0; }
  int recNo() const { return eof() ? 0 : static_cast<int>(position_) + 1; }

  int fieldCount() const { return static_cast<int>(result_.columns.size()); }
  const std::vector<Column>& columns() const { return result_.columns; }
  bool hasField(std::string_view name) const { return result_.columnIndex(name) >= 0; }
  // Throws EngineError(kFieldNotFound) for an unknown name; NULL where there is no current row.
  Field fieldByName(std::string_view name) const;
  Field field(int index) const;

  // An expression such as "gru_codigo = 12"; empty removes the filter. The cursor goes to the
  // first row that passes. Throws EngineError when the expression cannot be read.
  void setFilter(const std::string& expression);
  const std::string& filter() const { return filter_; }

  // Every row of the open result, unfiltered.
  const ResultSet& result() const { return result_; }
  // Hands the open result over (the query is closed afterwards).
  ResultSet takeResult();

 private:
  const Row* currentRow() const;
  std::size_t visibleCount() const;
  void applyFilter();

  std::string name_;
  std::string sessionName_;
  std::string databaseName_;
  std::string sql_;
  std::string filter_;
  bool active_ = false;
  bool bof_ = true;
  ResultSet result_;
  std::vector<std::size_t> visible_;  // row indexes passing the filter
  std::size_t position_ = 0;          // index into the visible rows
  std::int64_t rowsAffected_ = 0;
};

}  // namespace engine
