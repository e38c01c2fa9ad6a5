#include "platform/engine/server/login_admission.h"

#include <algorithm>
#include <optional>
#include <set>

namespace engine::server {

namespace {

using Clock = AdmissionClock;

int countOf(const std::map<std::string, int>& counts, const std::string& address) {
  const auto it = counts.find(address);
  return it == counts.end() ? 0 : it->second;
}

// The places and the waiting line as one decision changes them.
class Work {
 public:
  Work(const std::vector<PendingConnection>& pending, const AdmissionCounts& counts, Clock::time_point now,
       const AdmissionLimits& limits)
      : pending_(pending), now_(now), limits_(limits), done_(pending.size(), false), inService_(counts.inService) {
    for (const auto& [address, n] : inService_) inServiceTotal_ += n;
    for (const auto& p : pending)
      if (p.waiting) ++waiting_[p.address];
  }

  bool addressFull(const std::string& address) const {
    return countOf(inService_, address) >= limits_.inServicePerAddress;
  }
  bool allFull() const { return inServiceTotal_ >= limits_.inService; }
  int waitingOf(const std::string& address) const { return countOf(waiting_, address); }

  // The connection in service of that address that has had no news the longest, when that is
  // at least the stall time.
  std::optional<std::size_t> stalledOf(const std::string& address) const {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < pending_.size(); ++i) {
      const auto& p = pending_[i];
      if (done_[i] || p.waiting || p.address != address || now_ - p.lastNews < limits_.stall) continue;
      if (!found || p.lastNews < pending_[*found].lastNews) found = i;
    }
    return found;
  }
  // A stalled connection of the address with the most places in service that has one.
  std::optional<std::size_t> stalledAnywhere() const {
    std::vector<std::pair<int, std::string>> byPlaces;
    for (const auto& [address, n] : inService_)
      if (n > 0) byPlaces.emplace_back(n, address);
    std::sort(byPlaces.begin(), byPlaces.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [n, address] : byPlaces)
      if (const auto found = stalledOf(address)) return found;
    return std::nullopt;
  }
  std::optional<std::size_t> oldestWaitingOf(const std::string& address) const {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < pending_.size(); ++i) {
      const auto& p = pending_[i];
      if (done_[i] || !p.waiting || p.address != address) continue;
      if (!found || p.accepted < pending_[*found].accepted) found = i;
    }
    return found;
  }
  // The oldest waiting connection of the address with the most waiting.
  std::optional<std::size_t> oldestWaitingAnywhere() const {
    const std::string* most = nullptr;
    for (const auto& [address, n] : waiting_)
      if (n > 0 && (!most || n > countOf(waiting_, *most))) most = &address;
    return most ? oldestWaitingOf(*most) : std::nullopt;
  }

  void remove(std::size_t i) {
    const auto& p = pending_[i];
    if (p.waiting) {
      --waiting_[p.address];
    } else {
      --inService_[p.address];
      --inServiceTotal_;
    }
    done_[i] = true;
  }
  void serve(std::size_t i) {
    const auto& p = pending_[i];
    --waiting_[p.address];
    ++inService_[p.address];
    ++inServiceTotal_;
    done_[i] = true;
  }
  bool done(std::size_t i) const { return done_[i]; }

 private:
  const std::vector<PendingConnection>& pending_;
  const Clock::time_point now_;
  const AdmissionLimits& limits_;
  std::vector<bool> done_;
  std::map<std::string, int> inService_;
  int inServiceTotal_ = 0;
  std::map<std::string, int> waiting_;
};

}  // namespace

Admission admitArrival(const std::vector<PendingConnection>& pending, const AdmissionCounts& counts,
                       const std::string& address, Clock::time_point now, const AdmissionLimits& limits) {
  Work work(pending, counts, now, limits);
  Admission admission;
  if (counts.connections >= limits.connections) {
    // No room at all: a connection that only waits goes first, from the address that has the
    // most of them; else one in service that has stalled.
    auto victim = work.oldestWaitingAnywhere();
    if (!victim) victim = work.stalledAnywhere();
    if (!victim) return admission;
    work.remove(*victim);
    admission.pushOut.push_back(*victim);
  }
  const bool addressFull = work.addressFull(address);
  if (addressFull || work.allFull()) {
    // The address's own places are taken: one of them that has stalled gives way; when only the
    // places of all are taken, a stalled one of the address that holds the most.
    if (const auto victim = addressFull ? work.stalledOf(address) : work.stalledAnywhere()) {
      work.remove(*victim);
      admission.pushOut.push_back(*victim);
      admission.verdict = Admission::Verdict::Serve;
      return admission;
    }
    if (limits.waitingPerAddress <= 0) {
      admission.pushOut.clear();  // refused: nobody makes room for it
      return admission;
    }
    if (work.waitingOf(address) >= limits.waitingPerAddress)
      if (const auto oldest = work.oldestWaitingOf(address)) {
        work.remove(*oldest);
        admission.pushOut.push_back(*oldest);
      }
    admission.verdict = Admission::Verdict::Wait;
    return admission;
  }
  admission.verdict = Admission::Verdict::Serve;
  return admission;
}

Promotion promoteWaiting(const std::vector<PendingConnection>& pending, const AdmissionCounts& counts,
                         Clock::time_point now, const AdmissionLimits& limits) {
  Promotion promotion;
  std::vector<std::size_t> waiting;
  for (std::size_t i = 0; i < pending.size(); ++i)
    if (pending[i].waiting) waiting.push_back(i);
  if (waiting.empty()) return promotion;
  std::stable_sort(waiting.begin(), waiting.end(),
                   [&](std::size_t a, std::size_t b) { return pending[a].accepted > pending[b].accepted; });
  Work work(pending, counts, now, limits);
  std::set<std::string> blocked;  // full, with nothing stalled to give way
  for (const std::size_t i : waiting) {
    if (work.done(i)) continue;
    const std::string& address = pending[i].address;
    if (blocked.count(address)) continue;
    const bool addressFull = work.addressFull(address);
    if (addressFull || work.allFull()) {
      const auto victim = addressFull ? work.stalledOf(address) : work.stalledAnywhere();
      if (!victim) {
        if (!addressFull) break;  // every place is taken and none has stalled: nobody can be served
        blocked.insert(address);
        continue;
      }
      work.remove(*victim);
      promotion.pushOut.push_back(*victim);
    }
    work.serve(i);
    promotion.serve.push_back(i);
  }
  return promotion;
}

LoginPlaces::Place LoginPlaces::take(const std::string& address) {
  std::lock_guard lock(mutex_);
  ++taken_[address];
  return Place(this, address);
}

std::map<std::string, int> LoginPlaces::perAddress() const {
  std::lock_guard lock(mutex_);
  return taken_;
}

void LoginPlaces::giveBack(const std::string& address) {
  {
    std::lock_guard lock(mutex_);
    const auto it = taken_.find(address);
    if (it != taken_.end() && --it->second <= 0) taken_.erase(it);
  }
  if (freed_) freed_();
}

}  // namespace engine::server
