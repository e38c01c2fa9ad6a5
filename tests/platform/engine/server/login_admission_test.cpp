// Who the server serves before the login, who waits and who gives way: the decisions alone, on
// made-up connections.
#include "platform/engine/server/login_admission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

using namespace engine::server;
using namespace std::chrono_literals;

namespace {

// Checks the admission rules as plain functions of a list of watched connections, the counts, a
// time and the limits, with no sockets involved. A Scene builds the list and the counts together,
// because the functions are given both and they have to agree. Times are all set back from this
// one instant, which is also passed as the current time, so the speed of the machine does not
// matter. Decisions come back as positions in the watched list. The last test covers LoginPlaces,
// which keeps the count of places per address.
const AdmissionClock::time_point t0 = AdmissionClock::now();

// Small numbers keep the scenes short. With 3 places per address and 10 in all, three full
// addresses and one more connection fill the server. A connection counts as stalled once it has
// been quiet for longer than a second.
AdmissionLimits limits() {
  AdmissionLimits l;
  l.connections = 40;
  l.inService = 10;
  l.inServicePerAddress = 3;
  l.waitingPerAddress = 4;
  l.stall = 1000ms;
  return l;
}

// The connections the accepting thread watches, and the places in service (those with workers
// included), as a test builds them.
struct Scene {
  // Expected results are positions in this list, from 0, in the order of the serving() and
  // waiting() calls. Reordering the calls of a scene changes them.
  std::vector<PendingConnection> pending;
  AdmissionCounts counts;

  // A connection in service since `since`, with news `quietFor` ago, watched (not with a worker).
  Scene& serving(const std::string& address, std::chrono::milliseconds since, std::chrono::milliseconds quietFor) {
    pending.push_back({address, false, t0 - since, t0 - quietFor});
    ++counts.inService[address];
    ++counts.connections;
    return *this;
  }
  // Connections in service with a worker.
  Scene& withWorkers(const std::string& address, int n) {
    // These take places but are not in the list, so they can never be picked to give way.
    counts.inService[address] += n;
    counts.connections += n;
    return *this;
  }
  // A waiting connection counts towards the connections but takes no place in service. Its last
  // news is its arrival.
  Scene& waiting(const std::string& address, std::chrono::milliseconds since) {
    pending.push_back({address, true, t0 - since, t0 - since});
    ++counts.connections;
    return *this;
  }
  // Logged-in clients use up connections only: they hold no place and are not in the list.
  Scene& loggedIn(int n) {
    counts.connections += n;
    return *this;
  }
};

// Turns the verdict into a word so that a failed comparison prints "wait" instead of a raw value.
const char* verdict(Admission::Verdict v) {
  switch (v) {
    case Admission::Verdict::Serve:
      return "serve";
    case Admission::Verdict::Wait:
      return "wait";
    case Admission::Verdict::Refuse:
      return "refuse";
  }
  return "?";
}

TEST(LoginAdmission, ArrivalsAreServedWaitOrTakeTheirOwnAddresssStalledPlaces) {
  struct Case {
    const char* what;
    Scene scene;
    std::string from;
    Admission::Verdict expected;
    // Positions in scene.pending, in the order in which they are expected to be pushed out.
    std::vector<std::size_t> pushedOut;
  };
  // Two scenes worth tracing. Every place taken: B 1, C 3, D 3 and E 3 make 10. B has the longest
  // silence but holds one place, and D and E have only workers, so C's quietest, at position 1,
  // goes. No room: 35 logged in, 4 waiting and 1 in service make 40. F has the most waiting, so
  // its oldest, at position 2, goes, although B has waited longer.
  const Case cases[] = {
      {"an empty server serves", Scene{}, "A", Admission::Verdict::Serve, {}},
      {"an address below its places is served however busy another is",
       Scene{}.serving("F", 500ms, 500ms).serving("F", 400ms, 400ms).serving("F", 300ms, 300ms).waiting("F", 10ms),
       "R",
       Admission::Verdict::Serve,
       {}},
      {"an address whose places are taken by connections making progress waits",
       Scene{}.serving("A", 900ms, 100ms).serving("A", 900ms, 900ms).withWorkers("A", 1),
       "A",
       Admission::Verdict::Wait,
       {}},
      {"the address's connection with the longest silence past the stall gives way",
       Scene{}.serving("A", 5s, 1500ms).serving("A", 5s, 3s).serving("A", 5s, 200ms),
       "A",
       Admission::Verdict::Serve,
       {1}},
      {"another address's stalled connection never gives way to a full address",
       Scene{}.serving("R", 9s, 9s).serving("A", 5s, 100ms).serving("A", 5s, 100ms).serving("A", 5s, 100ms),
       "A",
       Admission::Verdict::Wait,
       {}},
      {"every place taken: the stalled one of the address holding the most gives way",
       Scene{}
           .serving("B", 5s, 5s)
           .serving("C", 5s, 4s)
           .serving("C", 5s, 3s)
           .serving("C", 5s, 100ms)
           .withWorkers("D", 3)
           .withWorkers("E", 3),
       "A",
       Admission::Verdict::Serve,
       {1}},
      {"every place taken and none stalled: the newcomer waits",
       Scene{}.withWorkers("B", 3).withWorkers("C", 3).withWorkers("D", 3).serving("E", 5s, 10ms),
       "A",
       Admission::Verdict::Wait,
       {}},
      {"an address's waiting line is full: its oldest waiting one goes",
       Scene{}.withWorkers("A", 3).waiting("A", 30ms).waiting("A", 80ms).waiting("A", 20ms).waiting("A", 10ms).waiting(
           "B", 900ms),
       "A",
       Admission::Verdict::Wait,
       {1}},
      {"no room at all: a waiting one of the address with the most waiting makes room",
       Scene{}
           .loggedIn(35)
           .waiting("B", 900ms)
           .waiting("F", 50ms)
           .waiting("F", 80ms)
           .waiting("F", 10ms)
           .serving("F", 2s, 2s),
       "R",
       Admission::Verdict::Serve,
       {2}},
      {"no room at all and nothing waits: a stalled one makes room",
       Scene{}.loggedIn(38).serving("F", 2s, 100ms).serving("F", 3s, 3s),
       "R",
       Admission::Verdict::Serve,
       {1}},
      {"no room at all and every connection logged in or making progress: refused",
       Scene{}.loggedIn(39).serving("F", 2s, 100ms),
       "R",
       Admission::Verdict::Refuse,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The arrival itself is not part of the scene; it is known only by its address.
    const Admission a = admitArrival(c.scene.pending, c.scene.counts, c.from, t0, limits());
    EXPECT_STREQ(verdict(a.verdict), verdict(c.expected));
    EXPECT_EQ(a.pushOut, c.pushedOut);
  }
}

TEST(LoginAdmission, WaitingConnectionsAreServedNewestFirstAsPlacesFreeOrStalledOnesGiveWay) {
  struct Case {
    const char* what;
    Scene scene;
    std::vector<std::size_t> served;
    std::vector<std::size_t> pushedOut;
  };
  // In the second scene A has two places left, which go to its 100 ms and 200 ms connections; the
  // 300 ms one, at 0, goes on waiting. In the last scene 3 + 3 + 3 + 1 fill the 10 places. R and S
  // need two, so F loses the connections silent for 4 s and 3 s, and the one silent for 2 s stays.
  const Case cases[] = {
      {"nothing waits", Scene{}.serving("A", 1s, 100ms), {}, {}},
      {"free places go to the newest waiting of each address",
       Scene{}.withWorkers("A", 1).waiting("A", 300ms).waiting("A", 100ms).waiting("A", 200ms).waiting("B", 400ms),
       {1, 2, 3},
       {}},
      {"a full address's stalled connection gives way to its newest waiting one",
       Scene{}.serving("A", 5s, 2s).serving("A", 5s, 100ms).withWorkers("A", 1).waiting("A", 900ms).waiting("A", 50ms),
       {3},
       {0}},
      {"a full address with nothing stalled keeps its waiting ones waiting, others go on",
       Scene{}.serving("A", 5s, 100ms).withWorkers("A", 2).waiting("A", 50ms).waiting("B", 60ms),
       {2},
       {}},
      {"all places taken by a flood: its stalled ones give way to another address",
       Scene{}
           .serving("F", 5s, 3s)
           .serving("F", 5s, 2s)
           .serving("F", 5s, 4s)
           .withWorkers("G", 3)
           .withWorkers("H", 3)
           .withWorkers("I", 1)
           .waiting("R", 10ms)
           .waiting("S", 20ms),
       {3, 4},
       {2, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Promotion p = promoteWaiting(c.scene.pending, c.scene.counts, t0, limits());
    // The order is compared too: the newest waiting connection comes first, whatever its address.
    EXPECT_EQ(p.serve, c.served);
    EXPECT_EQ(p.pushOut, c.pushedOut);
  }
}

TEST(LoginAdmission, APlaceIsCountedUntilItsConnectionGivesItBack) {
  std::atomic<int> freed{0};
  // The callback runs once for each place given back.
  LoginPlaces places([&] { ++freed; });
  {
    auto a = places.take("10.0.0.1");
    // Held in an optional so that this place can be given back before the scope ends.
    std::optional<LoginPlaces::Place> b;
    b.emplace(places.take("10.0.0.1"));
    auto c = places.take("10.0.0.2");
    EXPECT_EQ(places.perAddress(), (std::map<std::string, int>{{"10.0.0.1", 2}, {"10.0.0.2", 1}}));
    b.reset();
    // Only b has gone: its address drops from 2 to 1 and the callback has run once.
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(places.perAddress(), (std::map<std::string, int>{{"10.0.0.1", 1}, {"10.0.0.2", 1}}));
  }
  // The end of the scope gave back a and c, which brings the callback to 3. An address with no
  // places left is removed from the map, not kept with a zero.
  EXPECT_TRUE(places.perAddress().empty());
  EXPECT_EQ(freed, 3);
}

}  // namespace
