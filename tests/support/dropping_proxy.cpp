/*
 * Accepts loopback connections one after another on a background thread and relays each to the
 * upstream port. The constructor has the listener bound before the thread starts, so the port is
 * known at once. The loop in run hands a client to relay and takes the next one when relay
 * returns. There, client bytes wait in held until the limit or the trickle pace lets them through,
 * while replies go straight back. The stop flag, pace and counters are atomic because the test's
 * thread uses them meanwhile.
 */
#include "tests/support/dropping_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace {

int connectLoopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

DroppingProxy::DroppingProxy(int upstreamPort, std::size_t cutAfterClientBytes, AfterBytes after)
    : upstreamPort_(upstreamPort), cutAfter_(cutAfterClientBytes), after_(after) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // Port 0 makes the system pick a free one, which getsockname then reports.
  addr.sin_port = 0;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
    throw std::runtime_error("dropping proxy: cannot listen on 127.0.0.1");
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { run(); });
}

DroppingProxy::~DroppingProxy() {
  stopping_ = true;
  // Idle polls end after 50 ms, so the thread soon sees the flag. The listener is closed after the
  // join because run still polls it.
  if (thread_.joinable()) thread_.join();
  ::close(listener_);
}

void DroppingProxy::trickle(std::chrono::milliseconds gap) {
  const sched_param first{1};
  pthread_setschedparam(thread_.native_handle(), SCHED_FIFO, &first);  // refused without the right: no matter
  trickleMs_ = static_cast<int>(gap.count());
}

void DroppingProxy::run() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) relay(client);  // one connection at a time is all a test needs
  }
}

void DroppingProxy::relay(int client) {
  int upstream = connectLoopback(upstreamPort_);
  std::size_t sent = 0;
  std::string held;  // what the client sent and the relay has not passed on yet
  auto next = std::chrono::steady_clock::now();
  char buffer[4096];
  bool open = upstream >= 0;
  while (open && !stopping_) {
    pollfd p[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
    // With bytes waiting, the short timeout keeps the trickle close to its gap.
    if (::poll(p, 2, held.empty() ? 50 : 1) < 0) continue;
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = ::read(client, buffer, sizeof buffer);
      if (n <= 0) break;
      held.append(buffer, static_cast<std::size_t>(n));
    }
    if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = ::read(upstream, buffer, sizeof buffer);
      if (n <= 0 || ::send(client, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) break;
    }
    if (held.empty()) continue;
    const bool before = sent < cutAfter_;
    // With a limit of 100, 90 sent and 30 held, 10 pass and 20 are dropped below. As sent never
    // exceeds the limit, the unsigned subtraction cannot wrap.
    std::size_t pass = std::min(held.size(), cutAfter_ - sent);
    if (trickleMs_ > 0 && pass > 0) {
      const auto now = std::chrono::steady_clock::now();
      pass = now >= next ? 1 : 0;
      if (pass > 0) {
        next = now + std::chrono::milliseconds(trickleMs_);
        ++trickled_;
      }
    }
    if (pass > 0 && ::send(upstream, held.data(), pass, MSG_NOSIGNAL) != static_cast<ssize_t>(pass)) break;
    sent += pass;
    held.erase(0, pass);
    if (sent >= cutAfter_) {
      held.clear();  // swallowed
      // Counted only in the round that reaches the limit, so a held connection counts once however
      // much more arrives.
      if (before) ++cuts_;
      if (after_ == AfterBytes::Cut) break;
    }
  }
  // A reset rather than an orderly end: the peer sees the connection dropped.
  linger hard{1, 0};
  ::setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  ::close(client);
  if (upstream >= 0) ::close(upstream);
}
