#pragma once
// Failed logins per peer address. After a few failures in a row, that peer's next connections
// are refused for a while, and the while doubles with each further failure up to a ceiling; a
// successful login, or a long enough quiet time, forgets the peer.
#include <chrono>
#include <map>
#include <mutex>
#include <string>

namespace login_guard {

class LoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;

  LoginThrottle(int freeFailures, std::chrono::milliseconds firstDelay, std::chrono::milliseconds maxDelay);

  // Records a failed login; the answer is how long the peer is kept out from now.
  std::chrono::milliseconds failed(const std::string& peer, Clock::time_point now = Clock::now());
  void succeeded(const std::string& peer);
  // True while the peer is kept out.
  bool blocked(const std::string& peer, Clock::time_point now = Clock::now());

 private:
  struct Peer {
    int failures = 0;
    Clock::time_point last{};
    Clock::time_point blockedUntil{};
  };
  void prune(Clock::time_point now);

  const int freeFailures_;
  const std::chrono::milliseconds firstDelay_;
  const std::chrono::milliseconds maxDelay_;
  std::mutex mutex_;
  std::map<std::string, Peer> peers_;
};

}  // namespace login_guard
