#pragma once
// The process's in-memory database "Memory": query results copied there stay until the same
// name is written again or the process ends.
#include <string>
#include <vector>

#include "platform/engine/sqlite_connection.h"
#include "platform/engine/value.h"

namespace engine {

class MemoryStore {
 public:
  static MemoryStore& instance();

  ResultSet execute(const std::string& sql, const std::vector<Value>& params = {});
  // Drops the table of that name when it exists and writes result into a new one with the
  // result's columns (repeated names get "_1", "_2", ...). Throws EngineError.
  void replaceTable(const std::string& name, const ResultSet& result);
  bool tableExists(const std::string& name);
  std::vector<std::string> tableNames();

 private:
  MemoryStore();
  SqliteConnection connection_;
};

}  // namespace engine
