#include "platform/engine/server/engine_server.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/engine/engine_error.h"
#include "platform/engine/local_session.h"
#include "platform/engine/name_case.h"
#include "platform/engine/server/remote_errors.h"
#include "platform/engine/server/remote_session.h"
#include "platform/engine/server/tls_channel.h"
#include "platform/engine/server/tls_psk.h"
#include "platform/engine/server/wire_protocol.h"
#include "platform/engine/server_configuration.h"

namespace engine::server {

namespace {

std::mutex gOptionsMutex;
ServerOptions gOptions;
bool gInstalled = false;

std::mutex gPortsMutex;
std::map<const Engine*, ListeningPorts> gPorts;

int boundPort(int fd) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return 0;
  if (ss.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  return ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
}

[[noreturn]] void cannotListen(const std::string& address, int port, const std::string& why) {
  throw EngineError(kServerStartFailed, "The database server cannot listen on " + (address.empty() ? "*" : address) +
                                            ":" + std::to_string(port) + " (" + why + ")");
}

// Empty address: every local address, IPv6 and IPv4 on one socket where the system allows it.
int openListener(const std::string& address, int port) {
  if (port < 0 || port > 65535) cannotListen(address, port, "invalid port");
  const int one = 1;
  if (address.empty()) {
    int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd >= 0) {
      const int zero = 0;
      ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
      ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
      sockaddr_in6 sa{};
      sa.sin6_family = AF_INET6;
      sa.sin6_addr = in6addr_any;
      sa.sin6_port = htons(static_cast<std::uint16_t>(port));
      if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 && ::listen(fd, 128) == 0) return fd;
      const int err = errno;
      ::close(fd);
      if (err != EAFNOSUPPORT && err != EADDRNOTAVAIL) cannotListen(address, port, std::strerror(err));
    }
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) cannotListen(address, port, std::strerror(errno));
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 128) != 0) {
      const int err = errno;
      ::close(fd);
      cannotListen(address, port, std::strerror(err));
    }
    return fd;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* list = nullptr;
  const int rc = ::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &list);
  if (rc != 0 || !list) cannotListen(address, port, ::gai_strerror(rc));
  std::string why = "no address";
  for (addrinfo* ai = list; ai; ai = ai->ai_next) {
    const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
    if (fd < 0) continue;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, ai->ai_addr, ai->ai_addrlen) == 0 && ::listen(fd, 128) == 0) {
      ::freeaddrinfo(list);
      return fd;
    }
    why = std::strerror(errno);
    ::close(fd);
  }
  ::freeaddrinfo(list);
  cannotListen(address, port, why);
}

// A name a peer sent, fit for one log line.
std::string printable(const std::string& s) {
  std::string out = s.substr(0, 64);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

wire::ErrorReply replyFor(const EngineError& e) {
  return {e.number(), e.text(), e.details().tableName, e.details().indexName, e.details().databaseFolder};
}

class EngineServer;

// One client connection, served by its own thread.
struct Connection {
  std::thread thread;
  std::atomic<bool> done{false};
  // Guards writes to the channel; while busy the connection thread runs a request and the
  // heartbeat may write "working" frames.
  std::mutex writeMutex;
  TlsChannel* channel = nullptr;
  bool busy = false;
  Clock::time_point lastWrite;
};

class EngineServer : public ServerListener {
 public:
  EngineServer(Engine& engine, ServerOptions options)
      : engine_(engine),
        options_(std::move(options)),
        configuration_(engine.settings().serverConfigurationFile),
        folder_(std::filesystem::path(engine.settings().serverConfigurationFile).parent_path().string()) {
    const EngineSettings& s = engine.settings();
    if (s.serverEncryptionPassword.empty())
      throw EngineError(kServerStartFailed, "The database server needs an encryption password");
    context_ = makeServerContext(derivePreSharedKey(s.serverEncryptionPassword));
    stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd_ < 0) throw EngineError(kServerStartFailed, std::string("eventfd: ") + std::strerror(errno));
    try {
      mainFd_ = openListener(s.mainAddress, s.mainPort);
      adminFd_ = openListener(s.adminAddress, s.adminPort);
    } catch (...) {
      closeListeners();
      throw;
    }
    {
      std::lock_guard lock(gPortsMutex);
      gPorts[&engine_] = {boundPort(mainFd_), boundPort(adminFd_)};
    }
    acceptThread_ = std::thread([this] { acceptLoop(); });
    heartbeatThread_ = std::thread([this] { heartbeatLoop(); });
  }

  ~EngineServer() override {
    {
      std::lock_guard lock(gPortsMutex);
      gPorts.erase(&engine_);
    }
    {
      std::lock_guard lock(heartbeatMutex_);
      stopping_ = true;
    }
    heartbeatWake_.notify_all();
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto w = ::write(stopFd_, &one, sizeof one);
    if (acceptThread_.joinable()) acceptThread_.join();
    if (heartbeatThread_.joinable()) heartbeatThread_.join();
    std::list<std::shared_ptr<Connection>> connections;
    {
      std::lock_guard lock(connectionsMutex_);
      connections.swap(connections_);
    }
    for (auto& c : connections)
      if (c->thread.joinable()) c->thread.join();
    closeListeners();
  }

 private:
  void log(const std::string& text) const {
    if (options_.log)
      options_.log(text);
    else
      std::cerr << "database server: " << text << std::endl;
  }

  void closeListeners() {
    if (mainFd_ >= 0) ::close(mainFd_);
    if (adminFd_ >= 0) ::close(adminFd_);
    if (stopFd_ >= 0) ::close(stopFd_);
    mainFd_ = adminFd_ = stopFd_ = -1;
  }

  void reapFinished() {
    std::list<std::shared_ptr<Connection>> finished;
    {
      std::lock_guard lock(connectionsMutex_);
      for (auto it = connections_.begin(); it != connections_.end();) {
        if ((*it)->done) {
          finished.push_back(*it);
          it = connections_.erase(it);
        } else {
          ++it;
        }
      }
    }
    for (auto& c : finished)
      if (c->thread.joinable()) c->thread.join();
  }

  void acceptLoop() {
    for (;;) {
      pollfd fds[3] = {{mainFd_, POLLIN, 0}, {adminFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
      const int rc = ::poll(fds, 3, 1000);
      if (fds[2].revents & POLLIN) return;
      reapFinished();
      if (rc <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (!(fds[i].revents & POLLIN)) continue;
        const int fd = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) continue;
        auto connection = std::make_shared<Connection>();
        const bool adminPort = i == 1;
        std::lock_guard lock(connectionsMutex_);
        connections_.push_back(connection);
        connection->thread = std::thread([this, connection, fd, adminPort] {
          serve(*connection, fd, adminPort);
          connection->done = true;
        });
      }
    }
  }

  void heartbeatLoop() {
    const auto interval = std::chrono::milliseconds(options_.workingIntervalMs);
    std::unique_lock lock(heartbeatMutex_);
    while (!stopping_) {
      heartbeatWake_.wait_for(lock, interval / 2);
      if (stopping_) break;
      lock.unlock();
      std::list<std::shared_ptr<Connection>> connections;
      {
        std::lock_guard listLock(connectionsMutex_);
        connections = connections_;
      }
      for (auto& c : connections) {
        std::lock_guard writeLock(c->writeMutex);
        if (!c->busy || !c->channel || Clock::now() - c->lastWrite < interval) continue;
        try {
          c->channel->writeFrame(wire::encodeBare(wire::MessageType::Working), deadlineIn(std::chrono::seconds(5)));
        } catch (const ChannelError&) {
          c->busy = false;  // the link is gone; the reply will fail and end the connection
        }
        c->lastWrite = Clock::now();
      }
      lock.lock();
    }
  }

  // The connection threads read the configuration file themselves, never through the engine
  // object, which the thread that owns it may be deactivating.
  std::optional<std::string> databaseFolder(const std::string& database) const {
    for (const auto& d : configuration_.databases())
      if (upperAscii(d.name) == upperAscii(database)) return d.folder;
    return std::nullopt;
  }

  void send(Connection& c, const std::string& payload) {
    std::lock_guard lock(c.writeMutex);
    c.busy = false;
    c.channel->writeFrame(payload, deadlineIn(std::chrono::seconds(options_.idleLimitSeconds)));
    c.lastWrite = Clock::now();
  }

  // Counts a login against the user's connection limit; false when the limit is reached.
  bool takeConnectionSlot(const std::string& user, int limit) {
    std::lock_guard lock(slotsMutex_);
    int& used = slots_[upperAscii(user)];
    if (limit > 0 && used >= limit) return false;
    ++used;
    return true;
  }
  void releaseConnectionSlot(const std::string& user) {
    std::lock_guard lock(slotsMutex_);
    --slots_[upperAscii(user)];
  }

  void serve(Connection& c, int fd, bool adminPort) {
    std::unique_ptr<TlsChannel> channel;
    try {
      channel = std::make_unique<TlsChannel>(fd, context_.get(), true, stopFd_);
    } catch (const ChannelError& e) {
      log(std::string("Connection dropped: ") + e.what());
      return;
    }
    const std::string peer = channel->peerAddress();
    const auto loginDeadline = deadlineIn(std::chrono::seconds(options_.loginSeconds));
    wire::LoginRequest login;
    try {
      channel->handshake(loginDeadline);
      login = wire::decodeLogin(channel->readFrame(wire::kMaxLoginFrame, loginDeadline));
    } catch (const ChannelError& e) {
      if (e.kind() == ChannelError::Kind::Garbled)
        log("Connection from " + peer + " refused: garbled frame (" + e.what() + ")");
      else if (e.kind() == ChannelError::Kind::Failed)
        log("Connection from " + peer +
            " refused: the encryption handshake failed, the encryption password "
            "may differ (" +
            e.what() + ")");
      else if (e.kind() == ChannelError::Kind::Timeout && channel->receivedAnything())
        log("Connection from " + peer + " closed: no login in time");
      return;
    } catch (const wire::ProtocolError& e) {
      log("Connection from " + peer + " refused: garbled login (" + e.what() + ")");
      return;
    }

    std::string refusal;
    int limit = 0;
    try {
      if (login.version != wire::kProtocolVersion) {
        refusal = "Unsupported protocol version " + std::to_string(login.version);
      } else if (!configuration_.verifyPassword(login.user, login.password)) {
        refusal = "Invalid user name or password";
      } else {
        bool known = false;
        for (const auto& u : configuration_.users()) {
          if (upperAscii(u.name) != upperAscii(login.user)) continue;
          known = true;
          limit = u.maxConnections;
          if (adminPort && !u.administrator) refusal = "Only administrators may use the administration port";
        }
        if (!known) refusal = "Invalid user name or password";
      }
    } catch (const EngineError& e) {
      refusal = e.text();
    }
    if (refusal.empty() && !takeConnectionSlot(login.user, limit))
      refusal = "The user '" + login.user + "' has reached its connection limit";
    if (!refusal.empty()) {
      log("Login of user '" + printable(login.user) + "' from " + peer + " refused: " + refusal);
      try {
        channel->writeFrame(wire::encodeError({kLoginRefused, refusal, {}, {}, {}}),
                            deadlineIn(std::chrono::seconds(2)));
      } catch (const ChannelError&) {
      }
      channel->close();
      return;
    }

    {
      std::lock_guard lock(c.writeMutex);
      c.channel = channel.get();
    }
    try {
      serveSession(c, login);
    } catch (const ChannelError& e) {
      const std::string user = printable(login.user);
      if (e.kind() == ChannelError::Kind::Garbled)
        log("Connection of user '" + user + "' from " + peer + " closed: garbled frame (" + e.what() + ")");
      else if (e.kind() == ChannelError::Kind::Timeout)
        log("Connection of user '" + printable(login.user) + "' from " + peer + " closed: idle for too long");
      else if (e.kind() == ChannelError::Kind::Failed)
        log("Connection of user '" + printable(login.user) + "' from " + peer + " lost: " + e.what());
    } catch (const wire::ProtocolError& e) {
      log("Connection of user '" + printable(login.user) + "' from " + peer + " closed: garbled frame (" + e.what() +
          ")");
    } catch (const std::exception& e) {
      log("Connection of user '" + printable(login.user) + "' from " + peer + " failed: " + e.what());
    }
    {
      std::lock_guard lock(c.writeMutex);
      c.channel = nullptr;
      c.busy = false;
    }
    releaseConnectionSlot(login.user);
    channel->close();
  }

  void serveSession(Connection& c, const wire::LoginRequest& login) {
    LocalSession session("ServidorDB_" + std::to_string(++sessionCounter_) + "_" + login.sessionName, folder_,
                         [this](const std::string& database) { return databaseFolder(database); });
    session.activate();
    send(c, wire::encodeBare(wire::MessageType::LoginAccepted));
    std::map<std::string, bool> allowed;  // rights per database, looked up once
    for (;;) {
      const std::string payload =
          c.channel->readFrame(wire::kMaxFrame, deadlineIn(std::chrono::seconds(options_.idleLimitSeconds)));
      switch (wire::messageType(payload)) {
        case wire::MessageType::Ping:
          send(c, wire::encodeBare(wire::MessageType::Pong));
          break;
        case wire::MessageType::Logout:
          return;
        case wire::MessageType::Execute: {
          const wire::ExecuteRequest request = wire::decodeExecute(payload);
          std::string reply;
          {
            std::lock_guard lock(c.writeMutex);
            c.busy = true;
            c.lastWrite = Clock::now();  // the first "working" frame only once the request takes long
          }
          try {
            auto it = allowed.find(upperAscii(request.database));
            if (it == allowed.end())
              it = allowed
                       .emplace(upperAscii(request.database),
                                databaseFolder(request.database).has_value() &&
                                    configuration_.rights(request.database, login.user) != 0)
                       .first;
            if (!it->second)
              throw EngineError(kDatabaseNotFound, "The database '" + request.database +
                                                       "' does not exist or the user has no rights on it");
            reply = wire::encodeResult(session.execute(request.database, request.sql, request.params));
          } catch (const EngineError& e) {
            reply = wire::encodeError(replyFor(e));
          } catch (const std::exception& e) {
            reply = wire::encodeError({kServerFailure, e.what(), {}, {}, {}});
          }
          send(c, reply);
          break;
        }
        default:
          throw wire::ProtocolError("a message only the server sends");
      }
    }
  }

  Engine& engine_;
  ServerOptions options_;
  const ServerConfiguration configuration_;
  const std::string folder_;
  SslCtxPtr context_;
  int mainFd_ = -1;
  int adminFd_ = -1;
  int stopFd_ = -1;
  std::thread acceptThread_;
  std::thread heartbeatThread_;
  std::mutex heartbeatMutex_;
  std::condition_variable heartbeatWake_;
  bool stopping_ = false;
  std::mutex connectionsMutex_;
  std::list<std::shared_ptr<Connection>> connections_;
  std::mutex slotsMutex_;
  std::map<std::string, int> slots_;
  std::atomic<int> sessionCounter_{0};
};

}  // namespace

void install(ServerOptions options) {
  {
    std::lock_guard lock(gOptionsMutex);
    gOptions = std::move(options);
    gInstalled = true;
  }
  setServerListenerFactory([](Engine& engine) -> std::unique_ptr<ServerListener> {
    ServerOptions options;
    {
      std::lock_guard lock(gOptionsMutex);
      options = gOptions;
    }
    return std::make_unique<EngineServer>(engine, std::move(options));
  });
  setRemoteSessionFactory([](const RemoteSettings& settings) -> std::unique_ptr<Session> {
    return std::make_unique<RemoteSession>(settings);
  });
}

void ensureInstalled(std::function<void(const std::string&)> log) {
  {
    std::lock_guard lock(gOptionsMutex);
    if (gInstalled) return;
  }
  ServerOptions options;
  options.log = std::move(log);
  install(std::move(options));
}

void uninstall() {
  {
    std::lock_guard lock(gOptionsMutex);
    gInstalled = false;
  }
  setServerListenerFactory(nullptr);
  setRemoteSessionFactory(nullptr);
}

std::optional<ListeningPorts> listeningPorts(const Engine& engine) {
  std::lock_guard lock(gPortsMutex);
  auto it = gPorts.find(&engine);
  if (it == gPorts.end()) return std::nullopt;
  return it->second;
}

}  // namespace engine::server
