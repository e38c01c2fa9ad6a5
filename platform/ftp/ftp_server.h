#pragma once
// A small FTP server for networked scanners: one account, one folder, plain file names only.
// Each control connection runs in a thread of its own that only reads and writes files in the
// folder; uploads become visible under their name only once complete.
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
  std::string password;                 // compared exactly
  std::string systemType = "WIN32";     // the SYST answer
  int maxConnections = 8;               // more control connections are turned away at once
  std::chrono::milliseconds idleTimeout{std::chrono::minutes(5)};  // silence that ends a connection
  // Told about refused logins and failed transfers; called from the connection threads.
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
