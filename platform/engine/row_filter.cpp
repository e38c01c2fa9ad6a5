/*
 * Evaluates the filter in a scratch in-memory SQLite database, with one prepared statement for all
 * rows. For columns a and b each row arrives as a subselect of ?1 AS a, ?2 AS b, so the expression
 * can name them.
 */
#include "platform/engine/row_filter.h"

#include "platform/engine/dialect.h"
#include "platform/engine/sqlite_connection.h"

namespace engine {

std::vector<std::size_t> filterRows(const ResultSet& result, const std::string& expression) {
  std::vector<std::size_t> visible;
  SqliteConnection scratch(":memory:", "filter");
  // Each row is handed in as parameters named after the columns.
  std::string sql = "SELECT CASE WHEN (" + dialect::rewriteIfNull(expression) + ") THEN 1 ELSE 0 END FROM (SELECT ";
  for (std::size_t i = 0; i < result.columns.size(); ++i) {
    if (i) sql += ", ";
    sql += "?" + std::to_string(i + 1) + " AS " + dialect::quoteName(result.columns[i].name);
  }
  if (result.columns.empty()) sql += "NULL";
  sql += ")";
  PreparedStatement st(scratch, sql);
  for (std::size_t r = 0; r < result.rows.size(); ++r) {
    st.bind(result.rows[r]);
    if (st.step()) {
      const Value v = st.column(0);
      // A NULL condition falls to ELSE 0, so such a row is left out.
      if (const auto* n = std::get_if<std::int64_t>(&v); n && *n != 0) visible.push_back(r);
    }
    st.reset();
  }
  return visible;
}

}  // namespace engine
