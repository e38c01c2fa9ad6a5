#pragma once
// Clients for attacking a test server: a raw TLS channel logged in by hand, and a check that a
// good client gets served within a time.
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine_error.h"
#include "server_fixture.h"
#include "tls_channel.h"
#include "tls_psk.h"
#include "wire_protocol.h"

inline engine::RemoteSettings remoteSettings(int port, const std::string& sessionName,
                                             const std::string& user = ServerFixture::kUser,
                                             const std::string& password = ServerFixture::kPassword) {
  engine::RemoteSettings r;
  r.sessionName = sessionName;
  r.host = "127.0.0.1";
  r.port = port;
  r.encryptionPassword = ServerFixture::kEncryption;
  r.user = user;
  r.password = password;
  r.timeoutSeconds = 5;
  return r;
}

// A TLS connection that has logged in and may now send anything.
class RawClient {
 public:
  explicit RawClient(int port, const std::string& user = ServerFixture::kUser,
                     const std::string& password = ServerFixture::kPassword)
      : context_(engine::server::makeClientContext(engine::server::derivePreSharedKey(ServerFixture::kEncryption))) {
    using namespace engine::server;
    const auto deadline = deadlineIn(std::chrono::seconds(5));
    channel_ = std::make_unique<TlsChannel>(connectTcp("127.0.0.1", port, deadline), context_.get(), false);
    channel_->handshake(deadline);
    channel_->writeFrame(wire::encodeLogin({wire::kProtocolVersion, user, password, "sesCru"}), deadline);
    loginReply_ = channel_->readFrame(wire::kMaxLoginFrame, deadline);
  }
  bool loggedIn() const {
    return engine::server::wire::messageType(loginReply_) == engine::server::wire::MessageType::LoginAccepted;
  }
  const std::string& loginReply() const { return loginReply_; }
  engine::server::TlsChannel& channel() { return *channel_; }
  // Ends the connection the hard way, as a client that vanished.
  void vanish() { channel_.reset(); }

 private:
  engine::server::SslCtxPtr context_;
  std::unique_ptr<engine::server::TlsChannel> channel_;
  std::string loginReply_;
};

// True once a remote session on that port logs in and runs a query, trying until `within`.
inline bool goodClientServed(int port, std::chrono::milliseconds within, std::string* lastError = nullptr) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  do {
    try {
      auto session = engine::createRemoteSession(remoteSettings(port, "sesBom"));
      session->activate();
      if (session->execute(ServerFixture::kDatabase, "SELECT 1").rows.size() == 1) return true;
    } catch (const engine::EngineError& e) {
      if (lastError) *lastError = e.what();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}
