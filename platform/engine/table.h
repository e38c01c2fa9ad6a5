#pragma once
// A table object: the rows of one table (optionally filtered), with editing of the current row
// and blob columns loaded from and saved to files.
#include <map>
#include <string>
#include <string_view>

#include "platform/engine/value.h"

namespace engine {

class Table {
 public:
  Table(std::string sessionName, std::string databaseName, std::string tableName);

  const std::string& tableName() const { return tableName_; }
  // A condition in the engine's syntax; setting it on an open table reads the rows again.
  void setFilter(const std::string& expression);
  const std::string& filter() const { return filter_; }

  void open();  // throws EngineError
  void close();
  bool active() const { return active_; }

  int recordCount() const;
  bool eof() const;
  void first() { position_ = 0; }
  void next();
  Field fieldByName(std::string_view name) const;

  // Editing the current row: changes are kept until post writes them (or cancel drops them).
  void edit();
  void setValue(std::string_view field, Value value);
  void clearField(std::string_view field) { setValue(field, Value()); }
  void loadBlobFromFile(std::string_view field, const std::string& path);
  void post();
  void cancel() { changes_.clear(), editing_ = false; }
  bool editing() const { return editing_; }

  // Writes the field's bytes of the current row to path (an empty file for NULL).
  void saveBlobToFile(std::string_view field, const std::string& path) const;

 private:
  int columnIndex(std::string_view field) const;  // throws for unknown names
  void requireRow() const;

  std::string sessionName_;
  std::string databaseName_;
  std::string tableName_;
  std::string filter_;
  bool active_ = false;
  bool editing_ = false;
  ResultSet rows_;  // column 0 is the row's identity
  std::size_t position_ = 0;
  std::map<int, Value> changes_;
};

}  // namespace engine
