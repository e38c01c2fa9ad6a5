#pragma once
// A small FTP server for networked scanners: one account, one folder, plain file names only.
// Each control connection runs in a thread of its own that only reads and writes files in the
// folder; uploads become visible under their name only once complete. No address can keep
// another out: the login has a short deadline, and at a limit a new connection takes the place of
// a waiting or idle one of its own address, or of an address that holds more connections than its
// own would (see connection_room.h). Failed logins slow their address down. Everything the server
// logs goes through one rate-limited log, with every text from the network made printable.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ftp {

struct ServerSettings {
  std::string folder;                   // every transfer reads and writes here
  std::string bindAddress = "0.0.0.0";  // IPv4 address to listen on
  std::uint16_t port = 21;              // 0 takes a free port (see Server::port())
  std::string user;                     // the one account; letter case of the name does not matter
  std::string password;                 // nor that of the password
  std::string systemType = "WIN32";     // the SYST answer
  // Control connections at once. At this limit a new connection takes the place of a waiting or
  // idle one, or is turned away when none may give way to it (connections in a transfer never do).
  int maxConnections = 8;
  // Connections at once that have not logged in yet, in all and from one address. At a limit a
  // new connection takes the place of one that waits for its login.
  int maxPendingLogins = 4;
  int maxPendingLoginsPerAddress = 3;
  // Time from the greeting to a successful login.
  std::chrono::milliseconds loginTimeout{std::chrono::seconds(10)};
  std::chrono::milliseconds idleTimeout{std::chrono::minutes(5)};  // silence that ends a logged-in connection
  // After this many failed logins in a row from one address, its connections and logins are
  // refused for failedLoginDelay, doubling with each further failure up to maxFailedLoginDelay.
  int failedLoginsBeforeDelay = 5;
  std::chrono::milliseconds failedLoginDelay{1000};
  std::chrono::milliseconds maxFailedLoginDelay{30000};
  // The log: this many lines in full per interval, then one line with the count of the others once
  // the interval is over.
  std::chrono::seconds refusalLogInterval{60};
  int refusalLogLines = 10;
  // Told the log's lines (at the rate above): refused and pushed-out connections, refused logins
  // and names, failed transfers. Called from the server's threads.
  std::function<void(const std::string&)> onEvent;
  // Asked after each complete upload with its name (as the client sent it) and size; a line it
  // answers goes into the log with the client's address. Called from the server's threads.
  std::function<std::string(const std::string& name, std::uint64_t size)> onStored;
};

class Server {
 public:
  Server();
  ~Server();  // stops the server
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Removes what interrupted uploads left in the folder, listens and serves in the background.
  // False with `error` set when the folder is missing or the port cannot be opened.
  bool start(const ServerSettings& settings, std::string& error);
  // Closes the listening socket and every connection (an upload under way is discarded) and waits
  // for their threads.
  void stop();
  bool running() const;
  // The port listened on, once started.
  std::uint16_t port() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace ftp
