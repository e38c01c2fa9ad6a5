#pragma once
// Which connection gives way when a new one arrives at a limit. An address never pushes out the
// connections of an address that holds fewer than it would: a flood from one address only ever
// replaces its own connections, so another address (the scanner) always gets in, whether the
// flood stays silent or logs in and idles.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ftp {

struct Occupant {
  enum Kind {
    kWaiting,  // has not logged in yet
    kIdle,     // logged in, between commands
    kBusy,     // logged in, in a command (a transfer): never pushed out
  };
  std::string address;
  Kind kind = kWaiting;
  std::chrono::steady_clock::time_point since;  // accepted (waiting) or its last command ended (idle)
};

struct RoomLimits {
  int maxConnections = 8;
  int maxPendingLogins = 4;
  int maxPendingLoginsPerAddress = 3;
};

struct Room {
  bool admit = true;
  std::optional<std::size_t> pushOut;  // the occupant that gives way to the newcomer
};

// An address at its own limit of waiting connections gives up its oldest one. At the limit of
// waiting connections, or of connections, the address that holds the most of them (counting the
// newcomer for its own) gives up its oldest waiting one, else its longest idle one; when no other
// address holds more than the newcomer's would, the newcomer's own address gives way, and a
// newcomer whose address has nothing to give is refused.
Room makeRoom(const std::vector<Occupant>& occupants, const std::string& newcomer, const RoomLimits& limits);

}  // namespace ftp
