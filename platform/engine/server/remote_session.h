#pragma once
// A session on a database server. Activation connects (TLS under the key derived from the
// encryption password), logs in and starts the keep-alive ping; each request waits at most the
// remote time-out for the server's next sign of life. Once the link breaks or times out, every
// request raises the engine's lost-connection error (11276) until the session is activated again.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/engine/server/tls_channel.h"
#include "platform/engine/server/tls_psk.h"
#include "platform/engine/session.h"

namespace engine::server {

class RemoteSession : public Session {
 public:
  explicit RemoteSession(RemoteSettings settings);
  ~RemoteSession() override;

  bool remote() const override { return true; }
  const RemoteSettings& settings() const { return settings_; }

 protected:
  // Throws EngineError: kCannotConnect (address, port, time-out or key), kLoginRefused.
  void doActivate() override;
  void doDeactivate() override;
  ResultSet doExecute(const std::string& database, const std::string& sql, const std::vector<Value>& params) override;

 private:
  // Sends one request and reads frames until the answer; the caller holds exchangeMutex_.
  // Any transport failure breaks the link and raises the lost-connection error.
  std::string exchange(const std::string& request);
  void breakLink();
  void pingLoop();
  void stopPing();

  RemoteSettings settings_;
  std::string preSharedKey_;
  SslCtxPtr context_;

  std::mutex exchangeMutex_;
  std::unique_ptr<TlsChannel> channel_;  // null once the link is broken
  Clock::time_point lastExchange_;

  std::mutex pingMutex_;
  std::condition_variable pingWake_;
  bool pingStop_ = false;
  std::thread pingThread_;
};

}  // namespace engine::server
