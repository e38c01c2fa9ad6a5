#pragma once
// A TCP relay on a free loopback port that passes a connection through to 127.0.0.1:<upstream>
// and cuts both sides once the client has sent a given number of bytes: a connection dropped
// half-way through a request, whatever is spoken over it (TLS included).
#include <atomic>
#include <cstddef>
#include <thread>

class DroppingProxy {
 public:
  DroppingProxy(int upstreamPort, std::size_t cutAfterClientBytes);
  ~DroppingProxy();
  DroppingProxy(const DroppingProxy&) = delete;
  DroppingProxy& operator=(const DroppingProxy&) = delete;

  int port() const { return port_; }
  // Connections cut so far.
  int cuts() const { return cuts_.load(); }

 private:
  void run();
  void relay(int client);

  int upstreamPort_;
  std::size_t cutAfter_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> cuts_{0};
  std::thread thread_;
};
