#pragma once
// Which connections that have not logged in yet the server serves now, which wait their turn and
// which give way. Places "in service" (a handshake and login under way) are limited per address
// and in all, so that one address that floods the server with connections uses up only its own
// places and the others still get in. A connection beyond the limits waits, accepted but not
// served, and is served as soon as a place frees: stations that all log in at once (after a
// restart of the server) queue instead of being refused. A connection in service that has had
// no news for a while gives way to one that waits; waiting connections beyond an address's limit
// push out that address's oldest waiting one.
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace engine::server {

struct AdmissionLimits {
  int connections = 256;                  // every connection, logged in or not
  int inService = 64;                     // not logged in, handshake or login under way, from every address
  int inServicePerAddress = 16;           // the same, from one address
  int waitingPerAddress = 128;            // accepted and waiting their turn, from one address
  std::chrono::milliseconds stall{1000};  // no news for this long: a place in service may be given up
};

using AdmissionClock = std::chrono::steady_clock;

// A connection that has not logged in and that the accepting thread watches. A connection with a
// worker is not among them: it is making progress and is never pushed out.
struct PendingConnection {
  std::string address;
  bool waiting = false;  // accepted, not served yet
  AdmissionClock::time_point accepted;
  AdmissionClock::time_point lastNews;  // when it was served or its socket last had news
};

struct AdmissionCounts {
  int connections = 0;                   // every connection, the newcomer not included
  std::map<std::string, int> inService;  // per address, those with workers included
};

struct Admission {
  enum class Verdict { Serve, Wait, Refuse };
  Verdict verdict = Verdict::Refuse;
  std::vector<std::size_t> pushOut;  // indexes into the pending list, to be closed first
};

// A connection has arrived from `address`.
Admission admitArrival(const std::vector<PendingConnection>& pending, const AdmissionCounts& counts,
                       const std::string& address, AdmissionClock::time_point now, const AdmissionLimits& limits);

struct Promotion {
  std::vector<std::size_t> serve;    // waiting connections to serve now
  std::vector<std::size_t> pushOut;  // stalled ones that give way to them
};

// Serves waiting connections where places are free or where a stalled one can give its place,
// the most recent first: of an address's waiting connections the newest is the most likely to
// have a client still there.
Promotion promoteWaiting(const std::vector<PendingConnection>& pending, const AdmissionCounts& counts,
                         AdmissionClock::time_point now, const AdmissionLimits& limits);

// The places in service, counted per address, from any thread. A place is given back when its
// connection logs in or ends; `freed` is then called, so that a waiting connection can be served.
class LoginPlaces {
 public:
  explicit LoginPlaces(std::function<void()> freed) : freed_(std::move(freed)) {}
  LoginPlaces(const LoginPlaces&) = delete;
  LoginPlaces& operator=(const LoginPlaces&) = delete;

  class Place {
   public:
    Place(LoginPlaces* places, std::string address) : places_(places), address_(std::move(address)) {}
    Place(Place&& other) noexcept : places_(other.places_), address_(std::move(other.address_)) {
      other.places_ = nullptr;
    }
    Place& operator=(Place&&) = delete;
    Place(const Place&) = delete;
    ~Place() {
      if (places_) places_->giveBack(address_);
    }

   private:
    LoginPlaces* places_;
    std::string address_;
  };

  Place take(const std::string& address);
  std::map<std::string, int> perAddress() const;

 private:
  void giveBack(const std::string& address);

  std::function<void()> freed_;
  mutable std::mutex mutex_;
  std::map<std::string, int> taken_;
};

}  // namespace engine::server
