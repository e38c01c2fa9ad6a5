#include "platform/engine/server/engine_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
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
#include <set>
#include <thread>
#include <vector>

#include "platform/engine/engine_error.h"
#include "platform/engine/local_session.h"
#include "platform/engine/name_case.h"
#include "platform/engine/server/login_admission.h"
#include "platform/engine/server/remote_errors.h"
#include "platform/engine/server/remote_session.h"
#include "platform/engine/server/tls_channel.h"
#include "platform/engine/server/tls_psk.h"
#include "platform/engine/server/wire_protocol.h"
#include "platform/engine/server/worker_pool.h"
#include "platform/engine/server_configuration.h"
#include "platform/login_guard/login_throttle.h"
#include "platform/login_guard/refusal_log.h"

namespace engine::server {

namespace {

std::mutex gOptionsMutex;
ServerOptions gOptions;
bool gInstalled = false;

std::mutex gPortsMutex;
std::map<const Engine*, ListeningPorts> gPorts;
class EngineServer;
std::map<const Engine*, const EngineServer*> gServers;  // under gPortsMutex

int boundPort(int fd) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return 0;
  if (ss.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  return ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
}

[[noreturn]] void cannotListen(const std::string& address, int port, const std::string& why, bool inUse = false) {
  EngineError::Details details;
  details.port = port;
  throw EngineError(inUse ? kServerPortInUse : kServerStartFailed,
                    "The database server cannot listen on " + (address.empty() ? "*" : address) + ":" +
                        std::to_string(port) + " (" + why + ")",
                    details);
}

[[noreturn]] void cannotListen(const std::string& address, int port, int err) {
  cannotListen(address, port, std::strerror(err), err == EADDRINUSE);
}

// Binds the socket and listens; 0, or the error. A listening socket this process closed a moment
// ago may still live on in a child that another thread has just started: the child holds a copy
// of every descriptor until it has replaced itself with its program. The port is taken only for
// that moment, so a port in use is tried again for a while before it counts as taken.
int bindAndListen(int fd, const sockaddr* address, socklen_t length) {
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  const auto giveUp = Clock::now() + std::chrono::seconds(2);
  for (;;) {
    if (::bind(fd, address, length) == 0) return ::listen(fd, SOMAXCONN) == 0 ? 0 : errno;
    if (errno != EADDRINUSE || Clock::now() >= giveUp) return errno;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Empty address: every local address, IPv6 and IPv4 on one socket where the system allows it.
int openListener(const std::string& address, int port) {
  if (port < 0 || port > 65535) cannotListen(address, port, "invalid port");
  if (address.empty()) {
    int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd >= 0) {
      const int zero = 0;
      ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
      sockaddr_in6 sa{};
      sa.sin6_family = AF_INET6;
      sa.sin6_addr = in6addr_any;
      sa.sin6_port = htons(static_cast<std::uint16_t>(port));
      const int err = bindAndListen(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
      if (err == 0) return fd;
      ::close(fd);
      if (err != EAFNOSUPPORT && err != EADDRNOTAVAIL) cannotListen(address, port, err);
    }
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) cannotListen(address, port, errno);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    const int err = bindAndListen(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    if (err != 0) {
      ::close(fd);
      cannotListen(address, port, err);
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
  bool inUse = false;
  for (addrinfo* ai = list; ai; ai = ai->ai_next) {
    const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
    if (fd < 0) continue;
    const int err = bindAndListen(fd, ai->ai_addr, ai->ai_addrlen);
    if (err == 0) {
      ::freeaddrinfo(list);
      return fd;
    }
    inUse = inUse || err == EADDRINUSE;
    why = std::strerror(err);
    ::close(fd);
  }
  ::freeaddrinfo(list);
  cannotListen(address, port, why, inUse);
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

// A count held while an object lives.
class Counted {
 public:
  explicit Counted(std::atomic<int>& count) : count_(&count) { ++*count_; }
  ~Counted() {
    if (count_) --*count_;
  }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;

 private:
  std::atomic<int>* count_;
};

std::string addressOf(const sockaddr_storage& ss) {
  char buf[INET6_ADDRSTRLEN] = {0};
  if (ss.ss_family == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&ss)->sin_addr, buf, sizeof buf);
  } else if (ss.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&ss);
    if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr))
      ::inet_ntop(AF_INET, &in6->sin6_addr.s6_addr[12], buf, sizeof buf);
    else
      ::inet_ntop(AF_INET6, &in6->sin6_addr, buf, sizeof buf);
  }
  return buf[0] ? buf : "?";
}

// While a logged-in connection is idle, a worker waits this long for its next request before
// handing the connection back to the watching thread: a client that sends request after
// request is served without a hand-over each time (unless other connections wait for a thread).
constexpr int kLingerMs = 20;

// One client connection. It is either parked (the accepting thread watches its socket until
// it is readable or its deadline passes) or with a worker, never both.
struct Connection {
  enum class Stage { Handshake, Login, Session };

  explicit Connection(std::atomic<int>& total) : counted(total) {}

  Counted counted;
  std::unique_ptr<TlsChannel> channel;
  std::string peer;
  bool adminPort = false;
  Stage stage = Stage::Handshake;
  Clock::time_point accepted;
  Deadline deadline;  // while parked: the end of the wait
  short waitFor = POLLIN;

  // Before the login: a place in service while the handshake and login are under way, or none
  // while the connection waits its turn (not served, its socket not even watched).
  std::optional<LoginPlaces::Place> place;
  bool waiting = false;
  Clock::time_point lastNews;  // when it was served or its socket last had news

  // After the login.
  std::string user;
  std::function<void()> releaseSlot;  // the user's connection slot
  std::unique_ptr<LocalSession> session;
  std::map<std::string, std::optional<std::string>> databases;  // asked name -> configured name, when allowed

  // Guards writes to the channel once logged in: while busy a worker runs a request and the
  // heartbeat may write "working" frames.
  std::mutex writeMutex;
  bool busy = false;
  Clock::time_point lastWrite;
  std::atomic<bool> gone{false};  // the client left while its request ran

  ~Connection() {
    session.reset();
    if (channel) channel->close();
    if (releaseSlot) releaseSlot();
    place.reset();  // after the socket is closed: a waiting connection may take its place
  }
};
using ConnectionPtr = std::shared_ptr<Connection>;

class EngineServer : public ServerListener {
 public:
  EngineServer(Engine& engine, ServerOptions options)
      : engine_(engine),
        options_(std::move(options)),
        configuration_(engine.settings().serverConfigurationFile),
        folder_(std::filesystem::path(engine.settings().serverConfigurationFile).parent_path().string()),
        refusals_([this](const std::string& line) { log(line); }, std::chrono::seconds(options_.refusalLogSeconds),
                  options_.refusalLogLines,
                  [](long long count, long long seconds) {
                    return std::to_string(count) + " conexões recusadas a mais nos últimos " + std::to_string(seconds) +
                           " s não foram registradas uma a uma";
                  }),
        throttle_(options_.failedLoginsBeforeDelay, std::chrono::milliseconds(options_.failedLoginDelayMs),
                  std::chrono::milliseconds(options_.maxFailedLoginDelayMs)),
        limits_{options_.maxConnections, options_.maxPendingLogins, options_.maxPendingLoginsPerAddress,
                options_.maxWaitingLoginsPerAddress, std::chrono::milliseconds(options_.loginStallMs)},
        places_([this] { wake(); }),
        pool_(options_.workerThreads) {
    const EngineSettings& s = engine.settings();
    if (s.serverEncryptionPassword.empty())
      throw EngineError(kServerStartFailed, "The database server needs an encryption password");
    context_ = makeServerContext(derivePreSharedKey(s.serverEncryptionPassword));
    stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd_ < 0 || wakeFd_ < 0) {
      const int err = errno;
      closeListeners();
      throw EngineError(kServerStartFailed, std::string("eventfd: ") + std::strerror(err));
    }
    try {
      mainFd_ = openListener(s.mainAddress, s.mainPort);
      adminFd_ = openListener(s.adminAddress, s.adminPort);
      acceptThread_ = std::thread([this] { acceptLoop(); });
      heartbeatThread_ = std::thread([this] { heartbeatLoop(); });
    } catch (...) {
      stopThreads();
      closeListeners();
      throw;
    }
    std::lock_guard lock(gPortsMutex);
    gPorts[&engine_] = {boundPort(mainFd_), boundPort(adminFd_)};
    gServers[&engine_] = this;
  }

  ~EngineServer() override {
    {
      std::lock_guard lock(gPortsMutex);
      gPorts.erase(&engine_);
      gServers.erase(&engine_);
    }
    stopThreads();
    refusals_.flush();
    closeListeners();
  }

  std::vector<std::string> sessionNames() const {
    std::lock_guard lock(sessionsMutex_);
    return {sessions_.begin(), sessions_.end()};
  }

 private:
  void log(const std::string& text) const {
    if (options_.log)
      options_.log(text);
    else
      std::cerr << "servidor de banco de dados: " << text << std::endl;
  }

  // Every wait of every connection ends at once (the stop descriptor stays readable), running
  // statements are interrupted, and the threads are joined.
  void stopThreads() {
    {
      std::lock_guard lock(heartbeatMutex_);
      stopping_ = true;
    }
    heartbeatWake_.notify_all();
    if (stopFd_ >= 0) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const auto w = ::write(stopFd_, &one, sizeof one);
    }
    interruptBusy();
    if (acceptThread_.joinable()) acceptThread_.join();
    if (heartbeatThread_.joinable()) heartbeatThread_.join();
    interruptBusy();
    pool_.stop();
    std::lock_guard lock(returningMutex_);
    returning_.clear();
  }

  void interruptBusy() {
    std::lock_guard lock(busyMutex_);
    for (const auto& c : busy_)
      if (c->session) c->session->interrupt();
  }

  void closeListeners() {
    for (int* fd : {&mainFd_, &adminFd_, &stopFd_, &wakeFd_}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }

  bool stopping() {
    std::lock_guard lock(heartbeatMutex_);
    return stopping_;
  }

  // ---- the accepting and watching thread ----

  void acceptLoop() {
    std::vector<ConnectionPtr> parked;
    Clock::time_point backoffUntil{};
    std::chrono::milliseconds backoff{0};
    std::vector<pollfd> fds;
    for (;;) {
      auto now = Clock::now();
      const bool listening = now >= backoffUntil;
      fds.clear();
      fds.push_back({stopFd_, POLLIN, 0});
      fds.push_back({wakeFd_, POLLIN, 0});
      fds.push_back({listening ? mainFd_ : -1, POLLIN, 0});
      fds.push_back({listening ? adminFd_ : -1, POLLIN, 0});
      Clock::time_point next = now + std::chrono::seconds(1);
      if (!listening) next = std::min(next, backoffUntil);
      const bool someWait = std::any_of(parked.begin(), parked.end(), [](const auto& c) { return c->waiting; });
      for (const auto& c : parked) {
        // A waiting connection's socket is not watched: its client's first bytes stay there until
        // its turn.
        fds.push_back({c->waiting ? -1 : c->channel->socket(), static_cast<short>(c->waitFor | POLLRDHUP), 0});
        next = std::min(next, c->deadline);
        // Once it has stalled, a connection in service may give way to a waiting one.
        if (someWait && c->place) next = std::min(next, c->lastNews + limits_.stall);
      }
      const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
      const int rc =
          ::poll(fds.data(), static_cast<nfds_t>(fds.size()), static_cast<int>(std::max<long long>(waitMs, 0)));
      if (rc < 0 && errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (fds[0].revents & POLLIN) break;
      now = Clock::now();

      // Connections whose socket has news go to a worker; those past their deadline end.
      std::vector<ConnectionPtr> still;
      still.reserve(parked.size());
      for (std::size_t i = 0; i < parked.size(); ++i) {
        ConnectionPtr& c = parked[i];
        if (rc > 0 && fds[4 + i].revents) {
          c->lastNews = now;
          dispatch(std::move(c));
        } else if (now >= c->deadline)
          expire(*c);
        else
          still.push_back(std::move(c));
      }
      parked.swap(still);

      if (fds[1].revents & POLLIN) {
        std::uint64_t count;
        [[maybe_unused]] const auto r = ::read(wakeFd_, &count, sizeof count);
        std::lock_guard lock(returningMutex_);
        for (auto& c : returning_) parked.push_back(std::move(c));
        returning_.clear();
      }

      for (int i = 0; i < 2; ++i) {
        if (!(fds[2 + i].revents & POLLIN)) continue;
        if (!acceptSome(fds[2 + i].fd, i == 1, parked, now)) {
          // Out of descriptors (or memory): the pending connection stays in the queue; listening
          // pauses a while, longer each time, instead of failing the same call at full speed.
          backoff = backoff.count() == 0 ? std::chrono::milliseconds(50)
                                         : std::min(backoff * 2, std::chrono::milliseconds(1000));
          backoffUntil = now + backoff;
          break;
        }
        backoff = std::chrono::milliseconds(0);
      }
      if (std::any_of(parked.begin(), parked.end(), [](const auto& c) { return c->waiting; }))
        promote(parked, Clock::now());
    }
    for (auto& c : parked) c.reset();
  }

  void wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto w = ::write(wakeFd_, &one, sizeof one);
  }

  // The parked connections that have not logged in, as the admission sees them, and where each
  // stands in `parked`.
  std::vector<PendingConnection> pendingOf(const std::vector<ConnectionPtr>& parked,
                                           std::vector<std::size_t>& where) const {
    std::vector<PendingConnection> pending;
    where.clear();
    for (std::size_t i = 0; i < parked.size(); ++i) {
      const Connection& c = *parked[i];
      if (c.stage == Connection::Stage::Session) continue;
      pending.push_back({c.peer, c.waiting, c.accepted, c.lastNews});
      where.push_back(i);
    }
    return pending;
  }

  AdmissionCounts counts() const { return {connections_.load(), places_.perAddress()}; }

  // Closes the parked connections the admission pushed out (indexes into its pending list).
  void pushOut(std::vector<ConnectionPtr>& parked, const std::vector<std::size_t>& where,
               std::vector<std::size_t> victims) {
    std::vector<std::size_t> at;
    for (const std::size_t v : victims) at.push_back(where[v]);
    std::sort(at.rbegin(), at.rend());
    for (const std::size_t i : at) {
      const Connection& c = *parked[i];
      refusals_.refused("Conexão de " + c.peer +
                        (c.waiting ? " encerrada: conexões demais de lá aguardam a vez"
                                   : " encerrada: ainda sem login enquanto outras aguardam"));
      parked.erase(parked.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }

  // Serves waiting connections as places free up or stalled ones give way.
  void promote(std::vector<ConnectionPtr>& parked, Clock::time_point now) {
    std::vector<std::size_t> where;
    const auto pending = pendingOf(parked, where);
    const Promotion promotion = promoteWaiting(pending, counts(), now, limits_);
    for (const std::size_t i : promotion.serve) {
      Connection& c = *parked[where[i]];
      c.waiting = false;
      c.place.emplace(places_.take(c.peer));
      c.lastNews = now;
    }
    pushOut(parked, where, promotion.pushOut);
  }

  // Accepts what waits on a listener; false when accepting fails for lack of resources.
  bool acceptSome(int listener, bool adminPort, std::vector<ConnectionPtr>& parked, Clock::time_point now) {
    for (int n = 0; n < 64; ++n) {
      sockaddr_storage ss{};
      socklen_t len = sizeof ss;
      const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&ss), &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) {
        const int err = errno;
        if (err == EINTR || err == ECONNABORTED || err == EPROTO) continue;
        if (err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM) {
          refusals_.refused(std::string("Conexões aguardam: não foi possível aceitá-las (") + std::strerror(err) + ")");
          return false;
        }
        return true;  // EAGAIN: nothing more waits
      }
      const std::string peer = addressOf(ss);
      if (throttle_.blocked(peer, now)) {
        ::close(fd);
        refusals_.refused("Conexão de " + peer + " recusada: logins com falha demais, tente mais tarde");
        continue;
      }
      std::vector<std::size_t> where;
      const Admission admission = admitArrival(pendingOf(parked, where), counts(), peer, now, limits_);
      pushOut(parked, where, admission.pushOut);
      if (admission.verdict == Admission::Verdict::Refuse) {
        ::close(fd);
        refusals_.refused("Conexão de " + peer + " recusada: conexões demais (no máximo " +
                          std::to_string(options_.maxConnections) + ")");
        continue;
      }
      try {
        auto c = std::make_shared<Connection>(connections_);
        c->channel = std::make_unique<TlsChannel>(fd, context_.get(), true, stopFd_);
        c->peer = peer;
        c->adminPort = adminPort;
        c->accepted = c->lastNews = now;
        // The login time runs from the arrival, also while the connection waits its turn: its
        // client gives up as soon.
        c->deadline = now + std::chrono::seconds(options_.loginSeconds);
        if (admission.verdict == Admission::Verdict::Serve)
          c->place.emplace(places_.take(peer));
        else
          c->waiting = true;
        parked.push_back(std::move(c));
      } catch (const ChannelError& e) {
        refusals_.refused("Conexão de " + peer + " descartada: " + e.what());
      } catch (const std::bad_alloc&) {
        ::close(fd);
        refusals_.refused("Conexão de " + peer + " descartada: memória insuficiente");
      }
    }
    return true;
  }

  void expire(Connection& c) {
    if (c.stage == Connection::Stage::Session)
      log("Conexão do usuário '" + printable(c.user) + "' de " + c.peer + " encerrada: ociosa por tempo demais");
    else if (c.waiting)
      refusals_.refused("Conexão de " + c.peer + " encerrada: a vez não chegou dentro do prazo do login");
    else if (c.channel->receivedAnything())
      refusals_.refused("Conexão de " + c.peer + " encerrada: sem login no prazo");
  }

  void dispatch(ConnectionPtr c) {
    const bool loggedIn = c->stage == Connection::Stage::Session;
    const std::string peer = c->peer;
    if (!pool_.post([this, c] { serve(c); }, loggedIn))
      refusals_.refused("Conexão de " + peer + " recusada: nenhuma thread pôde ser iniciada para atendê-la");
  }

  // A worker hands a connection back to be watched until it has news or the deadline passes.
  void park(ConnectionPtr c, short events, Deadline deadline) {
    c->waitFor = events;
    c->deadline = deadline;
    {
      std::lock_guard lock(returningMutex_);
      returning_.push_back(std::move(c));
    }
    wake();
  }

  // ---- the heartbeat: "working" frames, clients that left, log summaries ----

  void heartbeatLoop() {
    const auto interval = std::chrono::milliseconds(std::max(options_.workingIntervalMs, 10));
    std::unique_lock lock(heartbeatMutex_);
    while (!stopping_) {
      heartbeatWake_.wait_for(lock, interval / 2);
      if (stopping_) break;
      lock.unlock();
      std::vector<ConnectionPtr> busy;
      {
        std::lock_guard busyLock(busyMutex_);
        busy.assign(busy_.begin(), busy_.end());
      }
      for (auto& c : busy) {
        bool left = false;
        pollfd p{c->channel->socket(), POLLRDHUP, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) left = true;
        if (!left) {
          std::lock_guard writeLock(c->writeMutex);
          if (!c->busy || Clock::now() - c->lastWrite < interval) continue;
          try {
            c->channel->writeFrame(wire::encodeBare(wire::MessageType::Working), deadlineIn(std::chrono::seconds(5)));
            c->lastWrite = Clock::now();
          } catch (const ChannelError&) {
            left = true;
          }
        }
        if (left && !c->gone.exchange(true)) c->session->interrupt();
      }
      refusals_.tick();
      lock.lock();
    }
  }

  // ---- the workers ----

  void serve(const ConnectionPtr& c) {
    try {
      if (c->stage == Connection::Stage::Handshake) {
        bool wantWrite = false;
        if (!c->channel->handshakeStep(wantWrite)) return park(c, wantWrite ? POLLOUT : POLLIN, c->deadline);
        c->stage = Connection::Stage::Login;
      }
      if (c->stage == Connection::Stage::Login) {
        bool wantWrite = false;
        const auto frame = c->channel->tryReadFrame(wire::kMaxLoginFrame, wantWrite);
        if (!frame) return park(c, wantWrite ? POLLOUT : POLLIN, c->deadline);
        if (!login(*c, *frame)) return;
      }
    } catch (const ChannelError& e) {
      if (e.kind() == ChannelError::Kind::Garbled)
        refusals_.refused("Conexão de " + c->peer + " recusada: mensagem ilegível (" + e.what() + ")");
      else if (e.kind() == ChannelError::Kind::Failed)
        refusals_.refused("Conexão de " + c->peer +
                          " recusada: a negociação da criptografia falhou, a senha de criptografia pode ser outra (" +
                          e.what() + ")");
      return;
    } catch (const wire::ProtocolError& e) {
      refusals_.refused("Conexão de " + c->peer + " recusada: login ilegível (" + e.what() + ")");
      return;
    } catch (const std::exception& e) {
      refusals_.refused("Conexão de " + c->peer + " falhou antes do login: " + e.what());
      return;
    }
    serveRequests(c);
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

  // Checks a login; true when accepted and the session is ready. A refusal is answered, logged
  // and ends the connection.
  bool login(Connection& c, const std::string& frame) {
    const wire::LoginRequest login = wire::decodeLogin(frame);
    std::string refusal, detail;
    std::string reason;  // the refusal as the station's log says it
    bool badPassword = false;
    int limit = 0;
    try {
      if (login.version != wire::kProtocolVersion) {
        refusal = "Unsupported protocol version " + std::to_string(login.version);
        reason = "versão de protocolo " + std::to_string(login.version) + " não suportada";
      } else if (!configuration_.verifyPassword(login.user, login.password)) {
        refusal = "Invalid user name or password";
        reason = "usuário ou senha inválidos";
        badPassword = true;
      } else {
        bool known = false;
        for (const auto& u : configuration_.users()) {
          if (upperAscii(u.name) != upperAscii(login.user)) continue;
          known = true;
          limit = u.maxConnections;
          if (c.adminPort && !u.administrator) {
            refusal = "Only administrators may use the administration port";
            reason = "só administradores podem usar a porta de administração";
          }
        }
        if (!known) {
          refusal = "Invalid user name or password";
          reason = "usuário ou senha inválidos";
        }
      }
    } catch (const EngineError& e) {
      // What went wrong with the server's own files is for its log, not for the client.
      refusal = "The server cannot check logins at the moment";
      reason = "o servidor não consegue verificar logins no momento";
      detail = e.text();
    }
    if (refusal.empty() && !takeConnectionSlot(login.user, limit)) {
      refusal = "The user '" + login.user + "' has reached its connection limit";
      reason = "o usuário '" + printable(login.user) + "' atingiu seu limite de conexões";
    }
    if (!refusal.empty()) {
      std::string line = "Login do usuário '" + printable(login.user) + "' de " + c.peer + " recusado: " + reason;
      if (!detail.empty()) line += " (" + detail + ")";
      if (badPassword) {
        const auto delay = throttle_.failed(c.peer);
        if (delay.count() > 0)
          line += "; novas conexões de lá são recusadas por " + std::to_string(delay.count()) + " ms";
      }
      refusals_.refused(line);
      try {
        c.channel->writeFrame(wire::encodeError({kLoginRefused, refusal, {}, {}, {}}),
                              deadlineIn(std::chrono::seconds(2)));
      } catch (const ChannelError&) {
      }
      return false;
    }
    throttle_.succeeded(c.peer);
    c.user = login.user;
    {
      std::lock_guard lock(sessionsMutex_);
      sessions_.insert(login.sessionName);
    }
    c.releaseSlot = [this, user = login.user, name = login.sessionName] {
      releaseConnectionSlot(user);
      std::lock_guard lock(sessionsMutex_);
      sessions_.erase(sessions_.find(name));
    };
    c.session = std::make_unique<LocalSession>(
        "ServidorDB_" + std::to_string(++sessionCounter_) + "_" + login.sessionName, folder_,
        [this](const std::string& database) { return databaseFolder(database); });
    c.session->restrictAccess(
        [this, user = login.user](const std::string& database) { return configuration_.rights(database, user); });
    c.session->activate();
    c.stage = Connection::Stage::Session;
    c.place.reset();
    // From now on a worker waits for the next request inside its read: one system call less for
    // every request. A stop is seen within the lingering time.
    c.channel->waitInsideReads(std::chrono::milliseconds(kLingerMs));
    c.lastWrite = Clock::now();
    c.channel->writeFrame(wire::encodeBare(wire::MessageType::LoginAccepted),
                          deadlineIn(std::chrono::seconds(options_.idleLimitSeconds)));
    return true;
  }

  // Runs the requests of a logged-in connection while they come, then parks it.
  void serveRequests(const ConnectionPtr& c) {
    try {
      for (;;) {
        if (!c->channel->hasBufferedBytes()) {
          // Others waiting for a thread go first: then the connection is handed back at once.
          // Otherwise the read itself waits (for at most the lingering time, set at the login).
          if (pool_.jobsWaiting()) {
            pollfd p[2] = {{c->channel->socket(), POLLIN | POLLRDHUP, 0}, {stopFd_, POLLIN, 0}};
            int rc;
            do rc = ::poll(p, 2, 0);
            while (rc < 0 && errno == EINTR);
            if (p[1].revents & POLLIN) return;
            if (rc <= 0) return park(c, POLLIN, deadlineIn(std::chrono::seconds(options_.idleLimitSeconds)));
          } else if (!c->channel->awaitBytesWithinLimit()) {
            if (stopping()) return;
            return park(c, POLLIN, deadlineIn(std::chrono::seconds(options_.idleLimitSeconds)));
          }
        }
        if (!serveRequest(c)) return;
      }
    } catch (const ChannelError& e) {
      const std::string user = printable(c->user);
      if (e.kind() == ChannelError::Kind::Garbled)
        log("Conexão do usuário '" + user + "' de " + c->peer + " encerrada: mensagem ilegível (" + e.what() + ")");
      else if (e.kind() == ChannelError::Kind::Timeout)
        log("Conexão do usuário '" + user + "' de " + c->peer + " encerrada: ociosa por tempo demais");
      else if (e.kind() == ChannelError::Kind::Failed)
        log("Conexão do usuário '" + user + "' de " + c->peer + " perdida: " + e.what());
    } catch (const wire::ProtocolError& e) {
      log("Conexão do usuário '" + printable(c->user) + "' de " + c->peer + " encerrada: mensagem ilegível (" +
          e.what() + ")");
    } catch (const std::exception& e) {
      log("Conexão do usuário '" + printable(c->user) + "' de " + c->peer + " falhou: " + e.what());
    }
  }

  // The configured name of a database the user may use, looked up once per connection.
  std::optional<std::string> allowedDatabase(Connection& c, const std::string& asked) {
    const std::string key = upperAscii(asked);
    auto it = c.databases.find(key);
    if (it == c.databases.end()) {
      std::optional<std::string> name;
      for (const auto& d : configuration_.databases())
        if (upperAscii(d.name) == key) name = d.name;
      if (name && configuration_.rights(*name, c.user) == 0) name.reset();
      it = c.databases.emplace(key, name).first;
    }
    return it->second;
  }

  // Reads and answers one request; false when the connection ends.
  bool serveRequest(const ConnectionPtr& self) {
    Connection& c = *self;
    const auto idle = deadlineIn(std::chrono::seconds(options_.idleLimitSeconds));
    const std::uint32_t length = c.channel->readFrameLength(idle);
    if (length == 0 || length > wire::kMaxFrame)
      throw ChannelError(ChannelError::Kind::Garbled, "frame of " + std::to_string(length) + " bytes refused");
    if (length > options_.maxRequestBytes) {
      c.channel->discard(length, idle);
      log("Pedido do usuário '" + printable(c.user) + "' de " + c.peer + " recusado: " + std::to_string(length) +
          " bytes");
      send(c, wire::encodeError({kRequestTooLarge,
                                 "The request of " + std::to_string(length) + " bytes is larger than the " +
                                     std::to_string(options_.maxRequestBytes) + " bytes the server accepts",
                                 {},
                                 {},
                                 {}}));
      return true;
    }
    const std::string payload = c.channel->readPayload(length, idle);
    switch (wire::messageType(payload)) {
      case wire::MessageType::Ping:
        send(c, wire::encodeBare(wire::MessageType::Pong));
        return true;
      case wire::MessageType::Logout:
        return false;
      case wire::MessageType::Execute:
        break;
      default:
        throw wire::ProtocolError("a message only the server sends");
    }
    wire::ExecuteRequest request;
    try {
      request = wire::decodeExecute(payload);
    } catch (const wire::LimitError& e) {
      send(c, wire::encodeError({kRequestTooLarge, std::string("The request is refused: ") + e.what(), {}, {}, {}}));
      return true;
    }
    std::string reply;
    {
      std::lock_guard lock(c.writeMutex);
      c.busy = true;
      c.lastWrite = Clock::now();  // the first "working" frame only once the request takes long
    }
    {
      std::lock_guard lock(busyMutex_);
      busy_.insert(self);
    }
    try {
      const auto database = allowedDatabase(c, request.database);
      if (!database)
        throw EngineError(kDatabaseNotFound,
                          "The database '" + request.database + "' does not exist or the user has no rights on it");
      if (stopping()) throw EngineError(kServerFailure, "The database server is stopping");
      reply = wire::encodeResult(c.session->execute(*database, request.sql, request.params));
    } catch (const EngineError& e) {
      reply = wire::encodeError(replyFor(e));
    } catch (const std::exception& e) {
      reply = wire::encodeError({kServerFailure, e.what(), {}, {}, {}});
    }
    {
      std::lock_guard lock(busyMutex_);
      busy_.erase(self);
    }
    if (c.gone) {
      log("Pedido do usuário '" + printable(c.user) + "' de " + c.peer + " interrompido: o cliente foi embora");
      return false;
    }
    send(c, reply);
    return true;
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

  Engine& engine_;
  ServerOptions options_;
  const ServerConfiguration configuration_;
  const std::string folder_;
  login_guard::RefusalLog refusals_;
  login_guard::LoginThrottle throttle_;
  SslCtxPtr context_;
  int mainFd_ = -1;
  int adminFd_ = -1;
  int stopFd_ = -1;
  int wakeFd_ = -1;
  std::atomic<int> connections_{0};
  const AdmissionLimits limits_;
  LoginPlaces places_;
  std::thread acceptThread_;
  std::thread heartbeatThread_;
  std::mutex heartbeatMutex_;
  std::condition_variable heartbeatWake_;
  bool stopping_ = false;
  std::mutex returningMutex_;
  std::vector<ConnectionPtr> returning_;
  std::mutex busyMutex_;
  std::set<ConnectionPtr> busy_;
  std::mutex slotsMutex_;
  std::map<std::string, int> slots_;
  std::atomic<int> sessionCounter_{0};
  mutable std::mutex sessionsMutex_;
  std::multiset<std::string> sessions_;  // the session names of the logged-in connections
  WorkerPool pool_;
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

void ensureInstalled(ServerOptions options) {
  {
    std::lock_guard lock(gOptionsMutex);
    if (gInstalled) return;
  }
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

std::optional<std::vector<std::string>> connectedSessions(const Engine& engine) {
  std::lock_guard lock(gPortsMutex);
  auto it = gServers.find(&engine);
  if (it == gServers.end()) return std::nullopt;
  return it->second->sessionNames();
}

}  // namespace engine::server
