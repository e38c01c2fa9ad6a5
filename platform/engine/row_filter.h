#pragma once
// A filter on rows already read: an expression in the engine's syntax over the columns' names,
// evaluated on each row by SQLite, so filters mean what they mean in statements.
#include <string>
#include <vector>

#include "platform/engine/value.h"

namespace engine {

// The indexes of the rows for which expression is true. Throws EngineError when the
// expression cannot be read.
std::vector<std::size_t> filterRows(const ResultSet& result, const std::string& expression);

}  // namespace engine
