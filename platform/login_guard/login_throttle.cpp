/*
 * Keeps a failure count and a blocking deadline for each peer in a map guarded by one mutex. A
 * failure updates the entry and may set the deadline, a success erases it, and the blocking query
 * only compares the deadline with the given time.
 */
#include "platform/login_guard/login_throttle.h"

#include <algorithm>

namespace login_guard {

namespace {
// A peer quiet for this long starts again with a clean slate.
constexpr auto kForgetAfter = std::chrono::minutes(15);
// Beyond this many remembered peers, the quiet ones are forgotten first.
constexpr std::size_t kMaxPeers = 4096;
}  // namespace

LoginThrottle::LoginThrottle(int freeFailures, std::chrono::milliseconds firstDelay, std::chrono::milliseconds maxDelay)
    : freeFailures_(std::max(freeFailures, 0)), firstDelay_(firstDelay), maxDelay_(std::max(maxDelay, firstDelay)) {}

// The caller must hold the mutex. Running before an insertion, it leaves room for one entry, so
// the map stays within kMaxPeers.
void LoginThrottle::prune(Clock::time_point now) {
  if (peers_.size() < kMaxPeers) return;
  std::erase_if(peers_,
                [&](const auto& p) { return now - p.second.last > kForgetAfter && now >= p.second.blockedUntil; });
  if (peers_.size() >= kMaxPeers) {
    // Still full: forget the one that failed longest ago.
    auto oldest = std::min_element(peers_.begin(), peers_.end(),
                                   [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
    peers_.erase(oldest);
  }
}

std::chrono::milliseconds LoginThrottle::failed(const std::string& peer, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  auto it = peers_.find(peer);
  if (it == peers_.end()) {
    prune(now);
    it = peers_.emplace(peer, Peer{}).first;
  } else if (now - it->second.last > kForgetAfter) {
    it->second = Peer{};
  }
  Peer& p = it->second;
  ++p.failures;
  p.last = now;
  if (p.failures <= freeFailures_ || firstDelay_.count() <= 0) return std::chrono::milliseconds(0);
  auto delay = firstDelay_;
  // With 3 free failures, a first delay of 1 s and a ceiling of 10 s, failures 4 to 8 give 1, 2,
  // 4, 8 and 10 s. Stopping at the ceiling also keeps the doubling from running on with the count.
  for (int i = freeFailures_ + 1; i < p.failures && delay < maxDelay_; ++i) delay *= 2;
  delay = std::min(delay, maxDelay_);
  p.blockedUntil = now + delay;
  return delay;
}

void LoginThrottle::succeeded(const std::string& peer) {
  std::lock_guard lock(mutex_);
  peers_.erase(peer);
}

bool LoginThrottle::blocked(const std::string& peer, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto it = peers_.find(peer);
  return it != peers_.end() && now < it->second.blockedUntil;
}

}  // namespace login_guard
