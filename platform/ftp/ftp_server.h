#pragma once
// A small FTP server for networked scanners: one account, one folder, plain file names only.
// Each control connection runs in a thread of its own that only reads and writes files in the
// folder; uploads become visible under their name only once complete. Connections that do not
// log in cannot keep the scanner out: the login has a short deadline, and when too many wait for
// theirs a new connection takes the place of the one that has waited longest. Failed logins slow
// their address down and refusals are logged at a limited rate, as the database server does.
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
  // Control connections at once; when all of them have logged in, more are turned away at once.
  int maxConnections = 8;
  // Connections at once that have not logged in yet. At this limit, or at maxConnections, a new
  // connection takes the place of the one that has waited longest for its login.
  int maxPendingLogins = 4;
  // Time from the greeting to a successful login.
  std::chrono::milliseconds loginTimeout{std::chrono::seconds(10)};
  std::chrono::milliseconds idleTimeout{std::chrono::minutes(5)};  // silence that ends a logged-in connection
  // After this many failed logins in a row from one address, its connections and logins are
  // refused for failedLoginDelay, doubling with each further failure up to maxFailedLoginDelay.
  int failedLoginsBeforeDelay = 5;
  std::chrono::milliseconds failedLoginDelay{1000};
  std::chrono::milliseconds maxFailedLoginDelay{30000};
  // Refused connections and logins: this many lines in full per interval, then one line with the
  // count of the others once the interval is over.
  std::chrono::seconds refusalLogInterval{60};
  int refusalLogLines = 10;
  // Told about refused connections and logins (at the rate above) and failed transfers; called
  // from the server's threads.
  std::function<void(const std::string&)> onEvent;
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
