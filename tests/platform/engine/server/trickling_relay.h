#pragma once
// A TCP relay on a free loopback port that passes one connection through to 127.0.0.1:<upstream>.
// Once told to trickle, it passes what the client sends upstream one byte at a time with a gap
// between bytes, whatever is spoken over it (TLS included): a sender that never stops sending and
// never finishes. The server's side is passed back at once, and its close closes the client's.
// Where the system lets it (as root), the relay's thread runs before ordinary threads, so that a
// busy machine does not put longer gaps between the bytes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

class TricklingRelay {
 public:
  explicit TricklingRelay(int upstreamPort) : upstreamPort_(upstreamPort) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener_, 1) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
      throw std::runtime_error("trickling relay: cannot listen on 127.0.0.1");
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~TricklingRelay() {
    stopping_ = true;
    thread_.join();
    ::close(listener_);
  }
  TricklingRelay(const TricklingRelay&) = delete;
  TricklingRelay& operator=(const TricklingRelay&) = delete;

  int port() const { return port_; }
  // From now on the client's bytes go upstream one at a time, `gap` apart.
  void trickle(std::chrono::milliseconds gap) { gapMs_ = static_cast<int>(gap.count()); }
  // Bytes passed upstream while trickling.
  int trickled() const { return trickled_; }

 private:
  void run() {
    const sched_param first{1};
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &first);  // refused without the right: no matter
    int client = -1;
    while (!stopping_ && client < 0) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0) client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    }
    if (client < 0) return;
    const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(upstreamPort_));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (upstream >= 0 && ::connect(upstream, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
      relay(client, upstream);
    if (upstream >= 0) ::close(upstream);
    ::close(client);
  }

  void relay(int client, int upstream) {
    std::string held;  // the client's bytes not yet passed on while trickling
    auto next = std::chrono::steady_clock::now();
    char buffer[4096];
    while (!stopping_) {
      pollfd p[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
      if (::poll(p, 2, held.empty() ? 20 : 1) < 0) return;
      if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        const ssize_t n = ::read(client, buffer, sizeof buffer);
        if (n <= 0) return;
        held.append(buffer, static_cast<std::size_t>(n));
      }
      if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
        const ssize_t n = ::read(upstream, buffer, sizeof buffer);
        if (n <= 0 || ::send(client, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) return;
      }
      if (held.empty()) continue;
      const int gap = gapMs_;
      if (gap <= 0) {
        if (::send(upstream, held.data(), held.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(held.size())) return;
        held.clear();
      } else if (std::chrono::steady_clock::now() >= next) {
        if (::send(upstream, held.data(), 1, MSG_NOSIGNAL) != 1) return;
        held.erase(0, 1);
        ++trickled_;
        next = std::chrono::steady_clock::now() + std::chrono::milliseconds(gap);
      }
    }
  }

  int upstreamPort_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<int> gapMs_{0};
  std::atomic<int> trickled_{0};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};
