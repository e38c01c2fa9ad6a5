#pragma once
// Errors of the embedded engine. Every failure of the engine is an EngineError carrying a
// number; callers decide on the number, never on the message text.
#include <stdexcept>
#include <string>

namespace engine {

// Numbers the system reacts to.
inline constexpr int kLostConnection = 11276;    // "The connection to the database server at '%s' has been lost"
inline constexpr int kDuplicateKey = 9729;       // "Duplicate key found in the index '%s' of the table '%s'"
inline constexpr int kInvalidTableFile = 12036;  // "The table or backup file '%s' is not valid"
inline constexpr int kHeaderCorrupt = 8961;      // "Header information corrupt in the table '%s'"
inline constexpr int kReadError = 9217;          // "Error reading from the table or backup file '%s'"
inline constexpr int kWriteError = 9218;         // "Error writing to the table or backup file '%s'"

// SQLite failures without a number of their own: 20000 + SQLite's primary result code.
inline constexpr int kSqliteErrorBase = 20000;

// The engine's own failures.
inline constexpr int kFolderInUse = 21001;  // another process serves the database folder
inline constexpr int kSessionNotFound = 21002;
inline constexpr int kDatabaseNotFound = 21003;
inline constexpr int kFieldNotFound = 21004;
inline constexpr int kNoCurrentRecord = 21005;
inline constexpr int kNotOpen = 21006;            // a query or table used while closed
inline constexpr int kRemoteUnavailable = 21007;  // no remote session implementation installed
inline constexpr int kFileError = 21008;          // a file could not be read, written or moved
inline constexpr int kUnsupportedStatement = 21009;
inline constexpr int kConfigurationError = 21010;  // the server configuration file could not be used
inline constexpr int kNotActive = 21011;           // engine or session used while inactive
inline constexpr int kConversionError = 21012;     // a field read as a type its value cannot give
inline constexpr int kAccessDenied = 21013;        // a statement the session's rights do not allow

class EngineError : public std::runtime_error {
 public:
  struct Details {
    std::string tableName;
    std::string indexName;
    std::string databaseFolder;
    int port = 0;  // the port a server could not listen on
  };

  EngineError(int number, const std::string& text);
  EngineError(int number, const std::string& text, Details details);

  int number() const { return number_; }
  // The text without the "Engine Error # n" prefix that what() carries.
  const std::string& text() const { return text_; }
  const Details& details() const { return details_; }
  bool lostConnection() const { return number_ == kLostConnection; }

 private:
  int number_;
  std::string text_;
  Details details_;
};

// The lost-connection error a remote session raises for the server at host.
EngineError lostConnectionError(const std::string& host);

// Maps a failed SQLite call to an engine error: extended result code, SQLite's message, and
// the folder of the database file it happened in.
EngineError errorFromSqlite(int extendedCode, const std::string& message, const std::string& folder);

}  // namespace engine
