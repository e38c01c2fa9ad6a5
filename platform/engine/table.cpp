/*
 * Reads one table into memory through the session and steps over that copy, sending edits of the
 * current row back by rowid. open selects the rowid as column 0 ahead of the table's own columns,
 * and post uses that value to find the row again. New values wait in changes_, keyed by column
 * index, and fieldByName shows them in place of the stored ones. Editing runs open, edit,
 * setValue, post; close drops rows, position and pending changes together.
 */
#include "platform/engine/table.h"

#include <cerrno>
#include <cstring>
#include <iterator>

#include "platform/engine/dialect.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/session.h"
#include "platform/os/file_streams.h"

namespace engine {

namespace {

constexpr const char* kRowIdColumn = "zaltor_rowid";

}  // namespace

Table::Table(std::string sessionName, std::string databaseName, std::string tableName)
    : sessionName_(std::move(sessionName)), databaseName_(std::move(databaseName)), tableName_(std::move(tableName)) {}

void Table::setFilter(const std::string& expression) {
  filter_ = expression;
  // Reading again puts the position back on the first row and drops changes not yet posted.
  if (active_) open();
}

void Table::open() {
  close();
  std::string sql =
      "SELECT rowid AS " + dialect::quoteName(kRowIdColumn) + ", * FROM " + dialect::quoteName(tableName_);
  if (!filter_.empty()) sql += " WHERE (" + filter_ + ")";
  rows_ = activeSession(sessionName_).execute(databaseName_, sql);
  active_ = true;
}

void Table::close() {
  active_ = false;
  editing_ = false;
  changes_.clear();
  rows_ = {};
  position_ = 0;
}

int Table::recordCount() const { return active_ ? static_cast<int>(rows_.rows.size()) : 0; }

bool Table::eof() const { return position_ >= static_cast<std::size_t>(recordCount()); }

void Table::next() {
  if (!eof()) ++position_;
}

int Table::columnIndex(std::string_view field) const {
  const int index = rows_.columnIndex(field);
  // Index 0 is the rowid column that open adds, so it is refused just like the -1 of an unknown
  // name.
  if (index <= 0) throw EngineError(kFieldNotFound, "Field '" + std::string(field) + "' not found in " + tableName_);
  return index;
}

void Table::requireRow() const {
  if (!active_) throw EngineError(kNotOpen, "The table " + tableName_ + " is not open");
  if (eof()) throw EngineError(kNoCurrentRecord, "The table " + tableName_ + " has no current record");
}

Field Table::fieldByName(std::string_view name) const {
  const int index = columnIndex(name);
  const auto& column = rows_.columns[static_cast<std::size_t>(index)];
  if (auto it = changes_.find(index); it != changes_.end()) return Field(column, &it->second);
  // Past the last row the field has no value to point at and reads as NULL.
  return Field(column, eof() ? nullptr : &rows_.rows[position_][static_cast<std::size_t>(index)]);
}

void Table::edit() {
  requireRow();
  editing_ = true;
}

void Table::setValue(std::string_view field, Value value) {
  if (!editing_) throw EngineError(kNotOpen, "The table " + tableName_ + " is not in edit mode");
  changes_[columnIndex(field)] = std::move(value);
}

void Table::loadBlobFromFile(std::string_view field, const std::string& path) {
  os::InputFile in(path);
  if (!in) throw EngineError(kFileError, "Cannot open file \"" + path + "\" (" + std::strerror(errno) + ")");
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw EngineError(kFileError, "Cannot read file \"" + path + "\"");
  // An empty file stores a blob of no bytes, not NULL.
  setValue(field, Value(Blob{std::move(bytes)}));
}

void Table::post() {
  if (!editing_) return;
  requireRow();
  if (!changes_.empty()) {
    std::string sql = "UPDATE " + dialect::quoteName(tableName_) + " SET ";
    std::vector<Value> params;
    for (const auto& [index, value] : changes_) {
      if (!params.empty()) sql += ", ";
      // The value is added before its placeholder is written, so size() is already its number: two
      // changes take ?1 and ?2, and the rowid becomes ?3.
      params.push_back(value);
      sql += dialect::quoteName(rows_.columns[static_cast<std::size_t>(index)].name) + " = ?" +
             std::to_string(params.size());
    }
    params.push_back(rows_.rows[position_][0]);
    sql += " WHERE rowid = ?" + std::to_string(params.size());
    activeSession(sessionName_).execute(databaseName_, sql, params);
    // Reached when the update did not throw; after a failure changes_ and the edit mode are still
    // there for another post.
    for (auto& [index, value] : changes_) rows_.rows[position_][static_cast<std::size_t>(index)] = std::move(value);
  }
  changes_.clear();
  editing_ = false;
}

void Table::saveBlobToFile(std::string_view field, const std::string& path) const {
  requireRow();
  // Read before the file is created, so an unknown field name leaves the path untouched.
  const std::string bytes = fieldByName(field).asBytes();
  os::OutputFile out(path);
  if (!out) throw EngineError(kFileError, "Cannot create file \"" + path + "\" (" + std::strerror(errno) + ")");
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing writes out what is still buffered, so the check below also covers that last part.
  out.close();
  if (!out) throw EngineError(kFileError, "Cannot write file \"" + path + "\"");
}

}  // namespace engine
