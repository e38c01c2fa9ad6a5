/*
 * Runs SQL through a named session and moves a cursor over the rows kept from it. position_
 * indexes visible_, which in turn holds indexes into the rows: with visible_ {1, 4}, position 1 is
 * row 4. Opening and setting a filter both rebuild visible_ through applyFilter, which puts the
 * cursor back at the start. While the query is closed the visible count is 0, so there is no
 * current row.
 */
#include "platform/engine/query.h"

#include <atomic>

#include "platform/engine/engine_error.h"
#include "platform/engine/row_filter.h"
#include "platform/engine/session.h"

namespace engine {

namespace {

std::string uniqueName() {
  static std::atomic<int> counter{0};
  return "Query_" + std::to_string(++counter);
}

}  // namespace

Query::Query(std::string name) : name_(name.empty() ? uniqueName() : std::move(name)) {}

void Query::open() {
  // Closing first means that SQL that throws leaves the query closed instead of showing the old
  // rows.
  close();
  ResultSet rs = activeSession(sessionName_).execute(databaseName_, sql_);
  rowsAffected_ = rs.rowsAffected;
  result_ = std::move(rs);
  active_ = true;
  applyFilter();
}

void Query::execSql() {
  close();
  rowsAffected_ = activeSession(sessionName_).execute(databaseName_, sql_).rowsAffected;
}

// The filter text and rowsAffected_ survive, so the next open filters again.
void Query::close() {
  active_ = false;
  result_ = {};
  visible_.clear();
  position_ = 0;
  bof_ = true;
}

ResultSet Query::takeResult() {
  if (!active_) throw EngineError(kNotOpen, "The query " + name_ + " is not open");
  ResultSet out = std::move(result_);
  close();
  return out;
}

void Query::setFilter(const std::string& expression) {
  filter_ = expression;
  if (active_) applyFilter();
}

void Query::applyFilter() {
  visible_.clear();
  if (filter_.empty()) {
    visible_.reserve(result_.rows.size());
    for (std::size_t i = 0; i < result_.rows.size(); ++i) visible_.push_back(i);
  } else {
    visible_ = filterRows(result_, filter_);
  }
  first();
}

std::size_t Query::visibleCount() const { return active_ ? visible_.size() : 0; }

void Query::first() {
  position_ = 0;
  bof_ = true;
}

void Query::next() {
  // Stops one past the last row: with two rows position_ goes 0, 1, 2 and stays there, where eof
  // is true.
  if (position_ < visibleCount()) ++position_;
  bof_ = false;
}

// On the first row only bof_ changes; that row stays current.
void Query::prior() {
  if (position_ > 0)
    --position_;
  else
    bof_ = true;
}

void Query::last() {
  position_ = visibleCount() == 0 ? 0 : visibleCount() - 1;
  bof_ = visibleCount() == 0;
}

bool Query::eof() const { return position_ >= visibleCount(); }

int Query::recordCount() const { return static_cast<int>(visibleCount()); }

const Row* Query::currentRow() const { return eof() ? nullptr : &result_.rows[visible_[position_]]; }

Field Query::fieldByName(std::string_view name) const {
  const int index = result_.columnIndex(name);
  if (index < 0) throw EngineError(kFieldNotFound, "Field '" + std::string(name) + "' not found in " + name_);
  return field(index);
}

// A closed query has no columns, so every index throws. Without a current row the field gets a
// null value pointer.
Field Query::field(int index) const {
  if (index < 0 || index >= fieldCount())
    throw EngineError(kFieldNotFound, "Field number " + std::to_string(index) + " not found in " + name_);
  const Row* row = currentRow();
  return Field(result_.columns[static_cast<std::size_t>(index)],
               row ? &(*row)[static_cast<std::size_t>(index)] : nullptr);
}

}  // namespace engine
