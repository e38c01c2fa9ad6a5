#pragma once
// A session that opens the database files itself: the server's own session, and the session
// the server runs for each remote client.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/engine/session.h"
#include "platform/engine/sqlite_connection.h"

namespace engine {

// Every database is one SQLite file named after it in its folder.
inline constexpr const char* kDataFileExtension = ".1zt";
std::string databaseFilePath(const std::string& folder, const std::string& database);

class LocalSession : public Session {
 public:
  // Finds the folder of a database name that was not attached (for example from the server's
  // list of databases); nullopt when the name is unknown.
  using FolderResolver = std::function<std::optional<std::string>(const std::string& database)>;

  LocalSession(std::string name, std::string privateFolder, FolderResolver resolver = {});
  ~LocalSession() override;

  bool remote() const override { return false; }
  const std::string& privateFolder() const { return privateFolder_; }

  // Gives the name its folder and opens (creating) the database file there. Throws EngineError.
  void attachDatabase(const std::string& name, const std::string& folder);
  void detachDatabase(const std::string& name);

  // A session run for someone else (a remote client): each database it opens from now on is
  // held to the rights the function gives for its name (access_rules.h).
  using RightsOf = std::function<unsigned(const std::string& database)>;
  void restrictAccess(RightsOf rightsOf);
  // Stops the statement running in this session now, from any thread (it fails with an error).
  void interrupt();
  // Commits in that database stop waiting for the disk until the call with false, which makes
  // them durable all at once (SqliteConnection::deferDurability). Throws EngineError.
  void deferDurability(const std::string& database, bool deferred);

 protected:
  void doActivate() override;
  void doDeactivate() override;
  ResultSet doExecute(const std::string& database, const std::string& sql, const std::vector<Value>& params) override;

 private:
  struct Attached {
    std::string folder;
    std::shared_ptr<SqliteConnection> connection;
    // The file the connection opened: when another file takes its place (a repair put a new
    // database there), the next use opens that one instead of writing on into the old one.
    std::uint64_t device = 0, inode = 0;
  };
  void connect(const std::string& database, Attached& attached);
  // The open connection of a database name (kept alive by the caller while it runs).
  std::shared_ptr<SqliteConnection> open(const std::string& database);

  std::string privateFolder_;
  FolderResolver resolver_;
  RightsOf rightsOf_;
  std::mutex mutex_;
  std::map<std::string, Attached> databases_;  // by upper-case name
};

}  // namespace engine
