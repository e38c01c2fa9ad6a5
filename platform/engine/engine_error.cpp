/*
 * Builds the engine's errors, either from a number and text or from a failed SQLite call. The
 * SQLite mapping tries the extended code for key violations first, then the primary code, and ends
 * in an offset number, so every code yields an error.
 */
#include "platform/engine/engine_error.h"

#include <sqlite3.h>

namespace engine {

EngineError::EngineError(int number, const std::string& text) : EngineError(number, text, Details()) {}

EngineError::EngineError(int number, const std::string& text, Details details)
    : std::runtime_error("Engine Error # " + std::to_string(number) + " " + text),
      number_(number),
      text_(text),
      details_(std::move(details)) {}

EngineError lostConnectionError(const std::string& host) {
  return EngineError(kLostConnection, "The connection to the database server at '" + host + "' has been lost");
}

namespace {

// "UNIQUE constraint failed: tab_x.col_a, tab_x.col_b" names the table before the first dot.
std::string tableOfConstraintMessage(const std::string& message) {
  // For "UNIQUE constraint failed: tab_x.col_a" the colon is at 24, the name starts at 26 and the
  // dot is at 31, giving "tab_x". A message without either mark gives an empty name.
  const auto colon = message.find(": ");
  if (colon == std::string::npos) return {};
  const auto start = colon + 2;
  const auto dot = message.find('.', start);
  if (dot == std::string::npos) return {};
  return message.substr(start, dot - start);
}

}  // namespace

EngineError errorFromSqlite(int extendedCode, const std::string& message, const std::string& folder) {
  EngineError::Details details;
  details.databaseFolder = folder;
  switch (extendedCode) {
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_ROWID:
      details.tableName = tableOfConstraintMessage(message);
      // A UNIQUE failure leaves the index name empty; primary key and rowid clashes both report
      // PRIMARY.
      details.indexName = extendedCode == SQLITE_CONSTRAINT_UNIQUE ? "" : "PRIMARY";
      return EngineError(kDuplicateKey,
                         "Duplicate key found in the index '" + details.indexName + "' of the table '" +
                             details.tableName + "' (" + message + ")",
                         details);
    default:
      break;
  }
  // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE is 778, and 778 &
  // 0xFF is 10, SQLITE_IOERR.
  switch (extendedCode & 0xFF) {
    case SQLITE_NOTADB:
      return EngineError(kInvalidTableFile, "The table or backup file '" + folder + "' is not valid (" + message + ")",
                         details);
    case SQLITE_CORRUPT:
      return EngineError(kHeaderCorrupt, "Header information corrupt in the table '" + folder + "' (" + message + ")",
                         details);
    case SQLITE_IOERR:
      // Needs the full extended code, since the primary one cannot tell a write from a read. Any
      // other I/O failure is reported as kReadError.
      if (extendedCode == SQLITE_IOERR_WRITE || extendedCode == SQLITE_IOERR_FSYNC)
        return EngineError(kWriteError, "Error writing to the table or backup file '" + folder + "' (" + message + ")",
                           details);
      return EngineError(kReadError, "Error reading from the table or backup file '" + folder + "' (" + message + ")",
                         details);
    default:
      // Only the primary code survives in the number: SQLITE_CONSTRAINT_NOTNULL (1299) becomes
      // 20000 + 19 = 20019.
      return EngineError(kSqliteErrorBase + (extendedCode & 0xFF), message, details);
  }
}

}  // namespace engine
