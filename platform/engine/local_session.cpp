#include "platform/engine/local_session.h"

#include <sys/stat.h>

#include <filesystem>
#include <tuple>

#include "platform/engine/engine_error.h"
#include "platform/engine/name_case.h"
#include "platform/engine/statement_runner.h"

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

namespace {

// Device and inode of a file; zeros when it cannot be read.
std::pair<std::uint64_t, std::uint64_t> fileIdentity(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {0, 0};
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

void LocalSession::connect(const std::string& database, Attached& attached) {
  const std::string path = databaseFilePath(attached.folder, database);
  attached.connection = std::make_shared<SqliteConnection>(path, attached.folder);
  std::tie(attached.device, attached.inode) = fileIdentity(path);
}

void LocalSession::attachDatabase(const std::string& name, const std::string& folder) {
  Attached attached{folder, nullptr};
  connect(name, attached);
  std::lock_guard lock(mutex_);
  databases_[upperAscii(name)] = std::move(attached);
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
  Attached& attached = it->second;
  if (attached.connection) {
    const std::string path = databaseFilePath(attached.folder, database);
    const auto identity = fileIdentity(path);
    if (identity == std::make_pair(std::uint64_t{0}, std::uint64_t{0}))
      // Moved away under this session (a repair is at work): neither the old file nor a new
      // empty one may take the statement; the next use finds the file that takes its place.
      throw EngineError(kFileError, "The database file '" + path + "' is being replaced");
    // Closing the old connection neither writes its journal back nor deletes journal files by
    // name: SQLite sees that its file was moved.
    if (identity != std::make_pair(attached.device, attached.inode)) attached.connection.reset();
  }
  if (!attached.connection) {
    connect(database, attached);
    if (rightsOf_) attached.connection->restrictTo(rightsOf_(database));
  }
  return attached.connection;
}

void LocalSession::deferDurability(const std::string& database, bool deferred) {
  open(database)->deferDurability(deferred);
}

ResultSet LocalSession::doExecute(const std::string& database, const std::string& sql,
                                  const std::vector<Value>& params) {
  const auto connection = open(database);
  return runSql(*connection, sql, params);
}

}  // namespace engine
