/*
 * Decides whether a new connection may come in and which present one must leave for it. makeRoom
 * counts the connections by address and settles which address gives one up, then firstToGo picks
 * the connection within that address. Nothing is closed here: the answer is an index into the
 * caller's list, valid while that list is unchanged.
 */
#include "platform/ftp/connection_room.h"

#include <algorithm>
#include <map>

namespace ftp {

namespace {

// The address's connection that gives way first: its oldest waiting one, then (when idle ones
// may go) the one idle for longest.
std::optional<std::size_t> firstToGo(const std::vector<Occupant>& occupants, const std::string& address,
                                     bool waitingOnly) {
  std::optional<std::size_t> chosen;
  auto rank = [](const Occupant& o) { return o.kind == Occupant::kWaiting ? 0 : 1; };
  for (std::size_t i = 0; i < occupants.size(); ++i) {
    const Occupant& o = occupants[i];
    if (o.address != address || o.kind == Occupant::kBusy) continue;
    if (waitingOnly && o.kind != Occupant::kWaiting) continue;
    // Waiting ranks before idle whatever the times; on equal rank and time the earlier entry stays
    // chosen.
    if (!chosen || rank(o) < rank(occupants[*chosen]) ||
        (rank(o) == rank(occupants[*chosen]) && o.since < occupants[*chosen].since))
      chosen = i;
  }
  return chosen;
}

}  // namespace

Room makeRoom(const std::vector<Occupant>& occupants, const std::string& newcomer, const RoomLimits& limits) {
  std::map<std::string, int> waiting, live;
  int waitingTotal = 0;
  for (const Occupant& o : occupants) {
    ++live[o.address];
    if (o.kind != Occupant::kWaiting) continue;
    ++waiting[o.address];
    ++waitingTotal;
  }
  // Checked before the totals, so it applies even with room left: at a limit of 3, a fourth
  // waiting connection replaces the address's oldest.
  if (waiting[newcomer] >= limits.maxPendingLoginsPerAddress) return {true, firstToGo(occupants, newcomer, true)};
  const bool pendingFull = waitingTotal >= limits.maxPendingLogins;
  const bool full = static_cast<int>(occupants.size()) >= limits.maxConnections;
  if (!pendingFull && !full) return {};

  // At the limit of waiting connections only those count and only they may go.
  const std::map<std::string, int>& held = pendingFull ? waiting : live;
  const auto own = held.find(newcomer);
  // The newcomer counts for its own address: one that holds 2 compares as 3, so an address with 3
  // is spared and one with 4 gives way.
  const int mine = (own == held.end() ? 0 : own->second) + 1;
  std::vector<std::pair<int, std::string>> larger;
  for (const auto& [address, count] : held)
    if (address != newcomer && count > mine) larger.emplace_back(count, address);
  std::sort(larger.begin(), larger.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  // An address may have nothing but busy connections, so the next largest is asked in turn.
  for (const auto& entry : larger)
    if (const auto chosen = firstToGo(occupants, entry.second, pendingFull)) return {true, chosen};
  if (const auto chosen = firstToGo(occupants, newcomer, pendingFull)) return {true, chosen};
  return {false, std::nullopt};
}

}  // namespace ftp
