#pragma once
// A database server engine for tests: a private folder, the engine serving it on a free loopback
// port with user "zaltor" and database "zaltor", and the server's log lines kept for checking.
// Tests in other folders include this file by its path.
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/local_session.h"
#include "platform/engine/server/engine_server.h"
#include "platform/engine/session.h"
#include "tests/support/porta_reservada.h"
#include "tests/support/temp_dir.h"

class ServerFixture {
 public:
  static constexpr const char* kUser = "zaltor";
  static constexpr const char* kPassword = "senha-banco";
  static constexpr const char* kEncryption = "chave-cript";
  static constexpr const char* kDatabase = "zaltor";

  explicit ServerFixture(engine::server::ServerOptions options = {}) : options_(std::move(options)) {
    options_.log = [this](const std::string& line) {
      std::lock_guard lock(logMutex_);
      log_.push_back(line);
    };
    engine::server::install(options_);
    start();
    auto& config = engine_->serverConfiguration();
    config.addUser(kUser, kPassword, "", true, 100);
    config.removeUser(engine::kBuiltInUser);
    config.addDatabase(kDatabase, "", folder());
    config.setRights(kDatabase, kUser, engine::kAllRights);
  }
  ~ServerFixture() {
    stop();
    engine::server::uninstall();
  }
  ServerFixture(const ServerFixture&) = delete;
  ServerFixture& operator=(const ServerFixture&) = delete;

  // Starts serving (again: on the same port as before).
  void start() {
    engine::EngineSettings s;
    s.type = engine::EngineType::Server;
    s.serverConfigurationFile = dir_.file("zaltor.scf");
    s.mainAddress = "127.0.0.1";
    s.adminAddress = "127.0.0.1";
    s.mainPort = port_;
    s.adminPort = adminPort_;
    s.serverEncryptionPassword = kEncryption;
    s.serverName = "TESTE";
    engine_ = std::make_unique<engine::Engine>();
    engine_->setSettings(s);
    engine_->activate();
    const auto ports = engine::server::listeningPorts(*engine_);
    port_ = ports->main;
    adminPort_ = ports->admin;
    reservedMain_.liberar();
    reservedAdmin_.liberar();
  }
  // Stops serving: every connection is dropped, and connections are refused until start(). The
  // ports stay this server's meanwhile.
  void stop() {
    local_.reset();
    if (engine_ && engine_->active()) {
      engine_->deactivate();
      reservedMain_.reservar(port_);
      reservedAdmin_.reservar(adminPort_);
    }
  }

  engine::Engine& engine() { return *engine_; }
  std::string folder() const { return dir_.path().string(); }
  int port() const { return port_; }
  int adminPort() const { return adminPort_; }

  engine::RemoteSettings remote(const std::string& sessionName) const {
    engine::RemoteSettings r;
    r.sessionName = sessionName;
    r.host = "127.0.0.1";
    r.port = port_;
    r.encryptionPassword = kEncryption;
    r.user = kUser;
    r.password = kPassword;
    r.timeoutSeconds = 5;
    return r;
  }

  // The server station's own session on the database.
  engine::LocalSession& local() {
    if (!local_) {
      local_ = std::make_unique<engine::LocalSession>("sesServidorTeste", folder());
      local_->activate();
      local_->attachDatabase(kDatabase, folder());
    }
    return *local_;
  }

  std::vector<std::string> log() const {
    std::lock_guard lock(logMutex_);
    return log_;
  }
  bool logHas(const std::string& part) const {
    const auto lines = log();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }

 private:
  TempDir dir_;
  engine::server::ServerOptions options_;
  std::unique_ptr<engine::Engine> engine_;
  std::unique_ptr<engine::LocalSession> local_;
  int port_ = 0;
  int adminPort_ = 0;
  PortaReservada reservedMain_;
  PortaReservada reservedAdmin_;
  mutable std::mutex logMutex_;
  std::vector<std::string> log_;
};
