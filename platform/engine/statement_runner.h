#pragma once
// Runs text in the system's dialect on one SQLite connection: splits it into statements,
// translates each, and carries out the forms SQLite has no words for.
#include <string_view>
#include <vector>

#include "platform/engine/sqlite_connection.h"
#include "platform/engine/value.h"

namespace engine {

// Runs every statement of sql in order, stopping at the first failure (EngineError). Several
// statements run as one transaction: a failure leaves none of them done. Returns the result of
// the last statement. Parameters are only allowed with a single statement.
ResultSet runSql(SqliteConnection& connection, std::string_view sql, const std::vector<Value>& params = {});

}  // namespace engine
