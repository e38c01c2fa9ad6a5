#pragma once
// A TCP relay on a free loopback port that passes a connection through to 127.0.0.1:<upstream>
// and cuts both sides once the client has sent a given number of bytes: a connection dropped
// half-way through a request, whatever is spoken over it (TLS included). Held instead of cut, the
// relay passes nothing more upstream but keeps both sides open, swallowing what the client still
// sends, until the client goes away: a request whose sender dies in the middle of its body. Told
// to trickle, it passes the client's bytes on one at a time with a gap between them: a sender that
// never stops sending and never finishes.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>

class DroppingProxy {
 public:
  enum class AfterBytes { Cut, Hold };
  DroppingProxy(int upstreamPort, std::size_t cutAfterClientBytes, AfterBytes after = AfterBytes::Cut);
  ~DroppingProxy();
  DroppingProxy(const DroppingProxy&) = delete;
  DroppingProxy& operator=(const DroppingProxy&) = delete;

  int port() const { return port_; }
  // Connections cut (or held) so far.
  int cuts() const { return cuts_.load(); }
  // From now on the client's bytes go upstream one at a time, `gap` apart. Where the system lets
  // it (as root), the relay's thread then runs before ordinary threads, so that a busy machine
  // does not put longer gaps between the bytes.
  void trickle(std::chrono::milliseconds gap);
  // Bytes passed upstream one at a time so far.
  int trickled() const { return trickled_.load(); }

 private:
  void run();
  void relay(int client);

  int upstreamPort_;
  std::size_t cutAfter_;
  AfterBytes after_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> cuts_{0};
  std::atomic<int> trickleMs_{0};
  std::atomic<int> trickled_{0};
  std::thread thread_;
};
