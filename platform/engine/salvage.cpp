#include "platform/engine/salvage.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>

#include "platform/engine/dialect.h"
#include "platform/engine/engine_error.h"

namespace engine {

namespace {

constexpr std::int64_t kFirst = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kLast = std::numeric_limits<std::int64_t>::max();
// Bounds the work on a table damaged all over.
constexpr int kMaxStretchesPerTable = 10000;

class Handle {
 public:
  Handle() = default;
  ~Handle() {
    if (db) sqlite3_close_v2(db);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  sqlite3* db = nullptr;
};

class Prepared {
 public:
  Prepared(sqlite3* db, const std::string& sql) {
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
      sqlite3_finalize(stmt);
      stmt = nullptr;
    }
  }
  ~Prepared() { sqlite3_finalize(stmt); }
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;
  sqlite3_stmt* stmt = nullptr;
};

[[noreturn]] void writeFailed(sqlite3* db, const std::string& path) {
  throw errorFromSqlite(sqlite3_extended_errcode(db), std::string(sqlite3_errmsg(db)) + " (" + path + ")",
                        std::filesystem::path(path).parent_path().string());
}

void exec(sqlite3* db, const std::string& sql, const std::string& path) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) writeFailed(db, path);
}

struct CatalogueEntry {
  std::string type, name, sql;
};

std::string text(sqlite3_stmt* st, int column) {
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
  return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(st, column))) : std::string();
}

// Copies the row the select stands on (columns from `from` on) through the insert statement.
bool copyRow(sqlite3_stmt* select, int from, sqlite3_stmt* insert) {
  const int count = sqlite3_column_count(select);
  for (int i = from; i < count; ++i) sqlite3_bind_value(insert, i - from + 1, sqlite3_column_value(select, i));
  const int rc = sqlite3_step(insert);
  sqlite3_reset(insert);
  sqlite3_clear_bindings(insert);
  return rc == SQLITE_DONE;
}

std::string insertFor(const std::string& table, int columns) {
  std::string sql = "INSERT INTO " + dialect::quoteName(table) + " VALUES (";
  for (int i = 1; i <= columns; ++i) sql += (i > 1 ? ", ?" : "?") + std::to_string(i);
  return sql + ")";
}

// How far b lies above a (b >= a), and a moved up by d, without signed overflow.
std::uint64_t distance(std::int64_t a, std::int64_t b) {
  return static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
}
std::int64_t plus(std::int64_t a, std::uint64_t d) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + d);
}

// A table with row numbers: scanned in their order; where a scan breaks, the next number from
// which the table reads again is searched for, and the numbers in between count as unreadable.
void copyByRowNumber(sqlite3* to, Prepared& select, SalvagedTable& table) {
  const int columns = sqlite3_column_count(select.stmt) - 1;
  Prepared insert(to, insertFor(table.name, columns));
  if (!insert.stmt) {
    table.unreadable.push_back({0, 0});
    return;
  }
  auto readsFrom = [&](std::int64_t after) {
    sqlite3_reset(select.stmt);
    sqlite3_bind_int64(select.stmt, 1, after);
    const int rc = sqlite3_step(select.stmt);
    sqlite3_reset(select.stmt);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
  };
  std::int64_t after = kFirst;
  for (int stretches = 0;;) {
    sqlite3_reset(select.stmt);
    sqlite3_bind_int64(select.stmt, 1, after);
    int rc;
    while ((rc = sqlite3_step(select.stmt)) == SQLITE_ROW) {
      const std::int64_t rowid = sqlite3_column_int64(select.stmt, 0);
      if (copyRow(select.stmt, 1, insert.stmt))
        ++table.rowsCopied;
      else
        table.unreadable.push_back({rowid, rowid});
      after = rowid;
    }
    sqlite3_reset(select.stmt);
    if (rc == SQLITE_DONE) return;

    // Before any row was read, everything up to the next readable number is lost.
    const std::int64_t firstLost = after == kFirst ? kFirst : after + 1;
    if (++stretches > kMaxStretchesPerTable) {
      table.unreadable.push_back({firstLost, kLast});
      return;
    }
    // Ever larger steps find a number past the damage; halving then narrows it down. The
    // arithmetic is unsigned: the steps may span the whole range of row numbers.
    std::int64_t bad = after;
    std::optional<std::int64_t> good;
    // Row numbers start at 1: from the very start, the steps are taken from 0.
    std::int64_t base = after;
    if (after == kFirst) {
      if (readsFrom(0))
        good = 0;
      else
        bad = base = 0;
    }
    for (std::uint64_t step = 1; !good && step != 0 && distance(base, kLast) >= step; step *= 2) {
      const std::int64_t at = plus(base, step);
      if (readsFrom(at)) {
        good = at;
        break;
      }
      bad = at;
    }
    if (!good) {
      table.unreadable.push_back({firstLost, kLast});
      return;
    }
    while (distance(bad, *good) > 1) {
      const std::int64_t middle = plus(bad, distance(bad, *good) / 2);
      if (readsFrom(middle))
        good = middle;
      else
        bad = middle;
    }
    table.unreadable.push_back({firstLost, *good});
    after = *good;
  }
}

// A table without row numbers: one scan, as far as it goes.
void copyByScan(sqlite3* from, sqlite3* to, SalvagedTable& table) {
  Prepared select(from, "SELECT * FROM " + dialect::quoteName(table.name));
  if (!select.stmt) {
    table.unreadable.push_back({0, 0});
    return;
  }
  Prepared insert(to, insertFor(table.name, sqlite3_column_count(select.stmt)));
  int rc;
  while ((rc = sqlite3_step(select.stmt)) == SQLITE_ROW)
    if (insert.stmt && copyRow(select.stmt, 0, insert.stmt)) ++table.rowsCopied;
  if (rc != SQLITE_DONE || !insert.stmt) table.unreadable.push_back({0, 0});
}

}  // namespace

std::int64_t SalvageReport::rowsCopied() const {
  std::int64_t total = 0;
  for (const auto& t : tables) total += t.rowsCopied;
  return total;
}

std::size_t SalvageReport::unreadableStretches() const {
  std::size_t total = 0;
  for (const auto& t : tables) total += t.unreadable.size();
  return total;
}

SalvageReport salvageDatabase(const std::string& damagedPath, const std::string& newPath) {
  SalvageReport report;
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const char* side : {"", "-wal", "-shm", "-journal"}) fs::remove(newPath + side, ec);

  Handle target;
  if (sqlite3_open_v2(newPath.c_str(), &target.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    writeFailed(target.db, newPath);

  // The damaged file is only read: no checkpoint on close, no write through this connection.
  Handle damaged;
  std::vector<CatalogueEntry> catalogue;
  if (sqlite3_open_v2(damagedPath.c_str(), &damaged.db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_db_config(damaged.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_exec(damaged.db, "PRAGMA query_only = 1; PRAGMA cell_size_check = 1", nullptr, nullptr, nullptr);
    Prepared list(damaged.db, "SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL");
    if (list.stmt) {
      int rc;
      while ((rc = sqlite3_step(list.stmt)) == SQLITE_ROW)
        catalogue.push_back({text(list.stmt, 0), text(list.stmt, 1), text(list.stmt, 2)});
      report.catalogueRead = rc == SQLITE_DONE;
    }
  }

  exec(target.db, "BEGIN", newPath);
  for (const auto& entry : catalogue) {
    if (entry.type != "table" || entry.name.starts_with("sqlite_")) continue;
    SalvagedTable table;
    table.name = entry.name;
    table.created = sqlite3_exec(target.db, entry.sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!table.created) {
      table.unreadable.push_back({0, 0});
    } else {
      Prepared byNumber(damaged.db,
                        "SELECT rowid, * FROM " + dialect::quoteName(entry.name) + " WHERE rowid > ?1 ORDER BY rowid");
      if (byNumber.stmt)
        copyByRowNumber(target.db, byNumber, table);
      else
        copyByScan(damaged.db, target.db, table);
    }
    report.tables.push_back(std::move(table));
  }
  // The numbering counters continue where they were.
  if (damaged.db) {
    Prepared counters(damaged.db, "SELECT name, seq FROM sqlite_sequence");
    Prepared insert(target.db, "INSERT INTO sqlite_sequence(name, seq) VALUES (?1, ?2)");
    if (counters.stmt && insert.stmt) {
      exec(target.db, "DELETE FROM sqlite_sequence", newPath);
      while (sqlite3_step(counters.stmt) == SQLITE_ROW) copyRow(counters.stmt, 0, insert.stmt);
    }
  }
  for (const auto& entry : catalogue) {
    if (entry.type == "table" || entry.name.starts_with("sqlite_")) continue;
    if (sqlite3_exec(target.db, entry.sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) ++report.definitionsLost;
  }
  exec(target.db, "COMMIT", newPath);
  return report;
}

}  // namespace engine
