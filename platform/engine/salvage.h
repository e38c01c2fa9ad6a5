#pragma once
// Copies what can still be read from a damaged database file into a new one: the definitions of
// its tables and indexes and every row a scan can reach, skipping past the stretches it cannot.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct SalvagedTable {
  std::string name;
  std::int64_t rowsCopied = 0;
  // Row numbers that could not be read, as closed ranges [first, last] (first is the lowest
  // 64-bit number when the damage lay before the first readable row, last the highest when it
  // lay after the last); with the row numbers unknown (a table without them, or its definition
  // unreadable) a range of {0, 0}.
  std::vector<std::pair<std::int64_t, std::int64_t>> unreadable;
  bool created = false;  // its definition could be read and built in the new file
};

struct SalvageReport {
  bool catalogueRead = false;  // the list of tables could be read at all
  std::vector<SalvagedTable> tables;
  int definitionsLost = 0;  // index, view and trigger definitions that could not be built again
  std::int64_t rowsCopied() const;
  std::size_t unreadableStretches() const;
};

// Reads damagedPath without changing it and writes newPath (replaced when it exists) as a fresh
// database holding what could be read. Throws EngineError only when newPath cannot be written.
SalvageReport salvageDatabase(const std::string& damagedPath, const std::string& newPath);

}  // namespace engine
