#pragma once
// The network side of a server engine. Once installed, every server engine that activates listens
// on its main and administration ports (empty address: every local address) until it
// deactivates. Each connection is TLS under the key derived from the engine's encryption
// password, then a user/password login against the server configuration; each logged-in
// connection works in a local session of its own, with its own SQLite connection. Failed
// handshakes, refused logins and garbled frames are logged and end that connection only.
#include <functional>
#include <optional>
#include <string>

#include "platform/engine/engine.h"

namespace engine::server {

struct ServerOptions {
  // A connection that sends nothing (not even a ping) for this long is closed.
  int idleLimitSeconds = 180;
  // While a request runs longer than this, the client is told so at this interval, so that its
  // time-out measures silence, not the length of a statement.
  int workingIntervalMs = 1000;
  // Time a new connection has for the handshake and the login.
  int loginSeconds = 10;
  // Where refusals and failures are written; empty: standard error.
  std::function<void(const std::string&)> log;
};

// Installs the server listener and the remote sessions (remote_session.h) into the engine.
// Calling it again replaces the options for servers activated afterwards.
void install(ServerOptions options = {});
// Installs with default options and that log, unless install() already ran.
void ensureInstalled(std::function<void(const std::string&)> log);
// Removes both again.
void uninstall();

struct ListeningPorts {
  int main = 0;
  int admin = 0;
};
// The ports an active server engine listens on (useful when it was asked for port 0).
std::optional<ListeningPorts> listeningPorts(const Engine& engine);

}  // namespace engine::server
