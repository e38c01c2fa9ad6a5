#pragma once
// The network side of a server engine. Once installed, every server engine that activates listens
// on its main and administration ports (empty address: every local address) until it
// deactivates. Each connection is TLS under the key derived from the engine's encryption
// password, then a user/password login against the server configuration; each logged-in
// connection works in a local session of its own, with its own SQLite connection, held to the
// user's rights on each database. Failed handshakes, refused logins and garbled frames are
// logged (refusals at a limited rate) and end that connection only.
//
// One thread accepts and watches every waiting connection; a bounded pool of threads runs the
// handshakes, logins and requests, so an idle or silent connection holds no thread, only its
// socket.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
  // Connections at once, logged in or not. When it is reached, a new connection takes the place
  // of one that has not logged in (one waiting its turn, else one that has stalled), from the
  // address that holds the most; when there is none, it is refused.
  int maxConnections = 256;
  // Connections at once whose handshake and login are under way, from every address and from
  // one. A connection beyond either limit waits its turn, accepted but not served, and is served
  // as soon as a place frees; a connection in service that has had no news for loginStallMs gives
  // its place to a waiting one. A flood from one address takes only that address's places.
  int maxPendingLogins = 64;
  int maxPendingLoginsPerAddress = 16;
  // Connections of one address waiting their turn; beyond it the oldest of them is closed.
  int maxWaitingLoginsPerAddress = 128;
  int loginStallMs = 1000;
  // Threads that run handshakes, logins and requests.
  int workerThreads = 64;
  // The largest request a logged-in client may send; a larger one is read past and answered
  // with an error (kRequestTooLarge), and the connection stays.
  std::size_t maxRequestBytes = 256u * 1024u * 1024u;
  // Refused connections and logins: this many log lines in full per interval, then one line
  // with the count of the others when the interval is over.
  int refusalLogSeconds = 60;
  int refusalLogLines = 10;
  // After this many failed logins in a row, a peer's next connections are refused for
  // failedLoginDelayMs, doubling with each further failure up to maxFailedLoginDelayMs.
  int failedLoginsBeforeDelay = 5;
  int failedLoginDelayMs = 1000;
  int maxFailedLoginDelayMs = 30000;
  // Where refusals and failures are written; empty: standard error.
  std::function<void(const std::string&)> log;
};

// Installs the server listener and the remote sessions (remote_session.h) into the engine.
// Calling it again replaces the options for servers activated afterwards.
void install(ServerOptions options = {});
// Installs with these options, unless install() already ran.
void ensureInstalled(ServerOptions options);
// Removes both again.
void uninstall();

struct ListeningPorts {
  int main = 0;
  int admin = 0;
};
// The ports an active server engine listens on (useful when it was asked for port 0).
std::optional<ListeningPorts> listeningPorts(const Engine& engine);

// The session names the logged-in clients of an active server engine gave at their login, one per
// connection; a client that left, was cut off or went idle for too long is no longer among them.
// Nothing when the engine does not serve the network.
std::optional<std::vector<std::string>> connectedSessions(const Engine& engine);

}  // namespace engine::server
