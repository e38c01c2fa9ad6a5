#include "local_session.h"

#include <filesystem>

#include "engine_error.h"
#include "name_case.h"
#include "statement_runner.h"

namespace engine {

std::string databaseFilePath(const std::string& folder, const std::string& database) {
  return (std::filesystem::path(folder) / (database + kDataFileExtension)).string();
}

LocalSession::LocalSession(std::string name, std::string privateFolder, FolderResolver resolver)
    : Session(std::move(name)), privateFolder_(std::move(privateFolder)), resolver_(std::move(resolver)) {}

LocalSession::~LocalSession() { deactivate(); }

void LocalSession::doActivate() {}

// Connections close; the names keep their folders and open again on the next use.
void LocalSession::doDeactivate() {
  std::lock_guard lock(mutex_);
  for (auto& [name, attached] : databases_) attached.connection.reset();
}

void LocalSession::attachDatabase(const std::string& name, const std::string& folder) {
  auto connection = std::make_shared<SqliteConnection>(databaseFilePath(folder, name), folder);
  std::lock_guard lock(mutex_);
  databases_[upperAscii(name)] = Attached{folder, std::move(connection)};
}

void LocalSession::detachDatabase(const std::string& name) {
  std::lock_guard lock(mutex_);
  databases_.erase(upperAscii(name));
}

void LocalSession::restrictAccess(RightsOf rightsOf) {
  std::lock_guard lock(mutex_);
  rightsOf_ = std::move(rightsOf);
}

void LocalSession::interrupt() {
  std::lock_guard lock(mutex_);
  for (auto& [name, attached] : databases_)
    if (attached.connection) attached.connection->interrupt();
}

std::shared_ptr<SqliteConnection> LocalSession::open(const std::string& database) {
  std::lock_guard lock(mutex_);
  auto it = databases_.find(upperAscii(database));
  if (it == databases_.end()) {
    std::optional<std::string> folder = resolver_ ? resolver_(database) : std::nullopt;
    if (!folder) throw EngineError(kDatabaseNotFound, "The database '" + database + "' does not exist");
    it = databases_.emplace(upperAscii(database), Attached{*folder, nullptr}).first;
  }
  if (!it->second.connection) {
    auto connection =
        std::make_shared<SqliteConnection>(databaseFilePath(it->second.folder, database), it->second.folder);
    if (rightsOf_) connection->restrictTo(rightsOf_(database));
    it->second.connection = std::move(connection);
  }
  return it->second.connection;
}

ResultSet LocalSession::doExecute(const std::string& database, const std::string& sql,
                                  const std::vector<Value>& params) {
  const auto connection = open(database);
  return runSql(*connection, sql, params);
}

}  // namespace engine
