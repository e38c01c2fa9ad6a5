// A logged-in client that sends its request a byte every 2 ms, never stopping long enough for a
// read to find nothing: the request's deadline still ends it, and stopping the server does not
// wait for it. The times are printed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <limits>
#include <thread>

#include "tests/platform/engine/server/raw_client.h"
#include "tests/support/dropping_proxy.h"

using namespace engine;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kGap = 2ms;
constexpr std::size_t kNeverCut = std::numeric_limits<std::size_t>::max();

// A request of about 6,000 bytes: at a byte every 2 ms, 12 s to send whole.
std::string longRequest() {
  return server::wire::encodeExecute({ServerFixture::kDatabase, "SELECT ?1", {Value(std::string(6000, 'x'))}});
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

TEST(ServerSlowSender, ARequestTrickledAByteAtATimeEndsAtTheIdleLimit) {
  server::ServerOptions options;
  options.idleLimitSeconds = 2;
  ServerFixture server(options);
  DroppingProxy relay(server.port(), kNeverCut);
  RawClient raw(relay.port());
  ASSERT_TRUE(raw.loggedIn());

  relay.trickle(kGap);
  const auto start = Clock::now();
  raw.channel().writeFrame(longRequest(), server::deadlineIn(5s));
  std::string outcome = "answered";
  try {
    raw.channel().readFrame(server::wire::kMaxFrame, server::deadlineIn(30s));
  } catch (const server::ChannelError& e) {
    outcome = e.what();
  }
  const double closedAfter = secondsSince(start);
  std::printf("[ slow     ] a byte every 2 ms, idle limit 2 s: %s after %.2f s (%d bytes passed)\n", outcome.c_str(),
              closedAfter, relay.trickled());
  EXPECT_NE(outcome, "answered");
  // The idle limit and a margin; the whole request would take 12 s.
  EXPECT_LT(closedAfter, 3.0);
  // The server serves others as before.
  EXPECT_TRUE(goodClientServed(server.port(), 5s));
}

TEST(ServerSlowSender, StoppingTheServerDoesNotWaitForATricklingClient) {
  ServerFixture server;  // the idle limit of a station: minutes
  DroppingProxy relay(server.port(), kNeverCut);
  RawClient raw(relay.port());
  ASSERT_TRUE(raw.loggedIn());

  relay.trickle(kGap);
  raw.channel().writeFrame(longRequest(), server::deadlineIn(5s));
  std::this_thread::sleep_for(500ms);  // the worker is reading the request now
  const auto start = Clock::now();
  server.stop();
  const double stoppedAfter = secondsSince(start);
  std::printf("[ slow     ] stop while a client trickles its request: %.3f s (%d bytes passed)\n", stoppedAfter,
              relay.trickled());
  EXPECT_LT(stoppedAfter, 1.0);
}

}  // namespace
