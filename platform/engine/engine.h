#pragma once
// The engine of this process: a client (it only reaches servers through remote sessions) or a
// server, which holds its folder's lock file and keeps the server configuration. The network
// side of a server is started through setServerListenerFactory by the networking code.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/folder_lock.h"
#include "platform/engine/server_configuration.h"

namespace engine {

enum class EngineType { Client, Server };

struct EngineSettings {
  EngineType type = EngineType::Client;
  std::string lockFileName = "zaltor.lck";
  // Full path of the server configuration file; the lock file sits beside it, in the folder the
  // server serves.
  std::string serverConfigurationFile;
  bool largeFileSupport = false;
  std::string mainAddress;  // empty: every local address
  std::string adminAddress;
  int mainPort = 0;
  int adminPort = 0;
  std::string serverEncryptionPassword;
  int serverThreadCacheSize = 0;
  std::string serverName;
  bool tempTablesInDatabase = true;
};

class Engine;

// Whatever a running server keeps open for its clients (listening sockets, threads); it stops
// when destroyed.
class ServerListener {
 public:
  virtual ~ServerListener() = default;
};
using ServerListenerFactory = std::function<std::unique_ptr<ServerListener>(Engine&)>;
// Installs what a server engine starts on activation; nullptr: a server serves local sessions only.
void setServerListenerFactory(ServerListenerFactory factory);

// Makes the configuration a server engine keeps for the configuration file at that path.
using ServerConfigurationFactory = std::function<std::unique_ptr<ServerConfiguration>(const std::string& file)>;

class Engine {
 public:
  // A server keeps its configuration in the file itself.
  Engine();
  // A server keeps the configuration that makeConfiguration makes, at each activation.
  explicit Engine(ServerConfigurationFactory makeConfiguration);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  const EngineSettings& settings() const { return settings_; }
  // Throws EngineError while the engine is active.
  void setSettings(EngineSettings settings);

  // A server takes its folder's lock first: a second server for the same folder fails here
  // with kFolderInUse. Throws EngineError.
  void activate();
  void deactivate();
  bool active() const { return active_; }
  bool isServer() const { return settings_.type == EngineType::Server; }

  // Full path of the lock file a server holds.
  std::string lockFilePath() const;

  // The server configuration; only on an active server engine, else EngineError(kNotActive).
  ServerConfiguration& serverConfiguration();
  // The folder of a database the server knows, for the sessions it runs for clients.
  std::optional<std::string> serverDatabaseFolder(const std::string& database);

 private:
  EngineSettings settings_;
  bool active_ = false;
  FolderLock lock_;
  ServerConfigurationFactory makeConfiguration_;
  std::unique_ptr<ServerConfiguration> configuration_;
  std::unique_ptr<ServerListener> listener_;
};

}  // namespace engine
