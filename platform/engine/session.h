#pragma once
// Sessions: the road from queries and tables to a database. A local session opens database
// files itself; a remote session (installed by the networking code through
// setRemoteSessionFactory) sends the same requests to a server. Every session also reaches the
// process's in-memory database "Memory".
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/value.h"

namespace engine {

inline constexpr const char* kMemoryDatabase = "Memory";
bool isMemoryDatabase(const std::string& name);

class Session {
 public:
  explicit Session(std::string name);
  virtual ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const std::string& name() const { return name_; }
  bool active() const { return active_; }
  virtual bool remote() const = 0;

  // An active session is found by its name; two active sessions cannot share one.
  void activate();
  void deactivate();

  // Runs SQL (one or more statements separated by ";", all or none of them) in a database of
  // this session and returns the result of the last statement. Throws EngineError.
  ResultSet execute(const std::string& database, const std::string& sql, const std::vector<Value>& params = {});

 protected:
  virtual void doActivate() = 0;
  virtual void doDeactivate() = 0;
  virtual ResultSet doExecute(const std::string& database, const std::string& sql,
                              const std::vector<Value>& params) = 0;

 private:
  std::string name_;
  bool active_ = false;
};

// The active session of that name (letter case ignored), or nullptr.
Session* findSession(const std::string& name);
// The same session; throws EngineError kSessionNotFound when there is none.
Session& activeSession(const std::string& name);

// What a remote session needs to reach its server.
struct RemoteSettings {
  std::string sessionName;
  std::string host;
  int port = 0;
  bool encrypted = true;
  std::string encryptionPassword;
  std::string user;
  std::string password;
  int timeoutSeconds = 0;
  bool pingEnabled = false;
  int pingIntervalSeconds = 0;
};

using RemoteSessionFactory = std::function<std::unique_ptr<Session>(const RemoteSettings&)>;
// Installs the implementation of remote sessions; nullptr removes it.
void setRemoteSessionFactory(RemoteSessionFactory factory);
// A new, inactive remote session. Throws EngineError when no implementation is installed.
std::unique_ptr<Session> createRemoteSession(const RemoteSettings& settings);

}  // namespace engine
