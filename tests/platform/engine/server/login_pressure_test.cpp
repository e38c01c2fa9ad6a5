// Stations logging in under pressure, over 127.0.0.1 and other loopback addresses: a hundred
// stations at once after a restart of the server, and stations while another address floods the
// server with connections that never say a word. The counts are printed.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <latch>
#include <thread>
#include <vector>

#include "tests/platform/engine/server/raw_client.h"

using namespace engine;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// A TCP connection to 127.0.0.1:port from another loopback address; -1 when it is not made
// within a second.
int connectFrom(const char* source, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  sockaddr_in from{};
  from.sin_family = AF_INET;
  ::inet_pton(AF_INET, source, &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
      (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 || errno == EINPROGRESS)) {
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, 1000) == 1 && !(p.revents & (POLLERR | POLLHUP))) return fd;
  }
  ::close(fd);
  return -1;
}

// Connections from `source` at `perSecond` that send nothing, each kept open (the oldest closed
// beyond `kept`), until destroyed.
class SilentFlood {
 public:
  SilentFlood(const char* source, int port, int perSecond, std::size_t kept = 600) {
    thread_ = std::thread([=, this] {
      std::deque<int> open;
      auto next = Clock::now();
      while (!stop_) {
        const int fd = connectFrom(source, port);
        if (fd >= 0) {
          open.push_back(fd);
          ++made_;
        }
        while (open.size() > kept) {
          ::close(open.front());
          open.pop_front();
        }
        next += std::chrono::microseconds(1000000 / perSecond);
        std::this_thread::sleep_until(next);
      }
      for (int fd : open) ::close(fd);
    });
  }
  ~SilentFlood() {
    stop_ = true;
    thread_.join();
  }
  int made() const { return made_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> made_{0};
  std::thread thread_;
};

// A station's login by hand, with a pause between the handshake and the login, within the
// 5 seconds a station gives its server.
bool loginWithPause(int port, std::chrono::milliseconds pause, std::string* why) {
  using namespace engine::server;
  try {
    const auto context = makeClientContext(derivePreSharedKey(ServerFixture::kEncryption));
    const auto deadline = deadlineIn(5s);
    TlsChannel channel(connectTcp("127.0.0.1", port, deadline), context.get(), false);
    channel.handshake(deadline);
    std::this_thread::sleep_for(pause);
    channel.writeFrame(
        wire::encodeLogin({wire::kProtocolVersion, ServerFixture::kUser, ServerFixture::kPassword, "sesPausa"}),
        deadline);
    const bool in =
        wire::messageType(channel.readFrame(wire::kMaxLoginFrame, deadline)) == wire::MessageType::LoginAccepted;
    channel.close();
    return in;
  } catch (const std::exception& e) {
    *why = e.what();
    return false;
  }
}

TEST(ServerLoginPressure, AHundredStationsLoggingInAtOnceAfterARestartAllGetIn) {
  ServerFixture server;
  constexpr int kStations = 100;
  for (int run = 1; run <= 3; ++run) {
    server.stop();
    server.start();
    std::atomic<int> in{0};
    std::vector<std::string> errors(kStations);
    std::latch ready(kStations);
    std::vector<std::thread> stations;
    const auto start = Clock::now();
    for (int i = 0; i < kStations; ++i)
      stations.emplace_back([&, i] {
        ready.arrive_and_wait();
        try {
          auto session = createRemoteSession(server.remote("sesEstacao" + std::to_string(i)));
          session->activate();
          if (session->execute(ServerFixture::kDatabase, "SELECT 1").rows.size() == 1) ++in;
        } catch (const std::exception& e) {
          errors[static_cast<std::size_t>(i)] = e.what();
        }
      });
    for (auto& t : stations) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("[ pressure ] run %d: %d of %d stations logged in at once, %.2f s\n", run, in.load(), kStations,
                seconds);
    EXPECT_EQ(in, kStations) << "run " << run;
    for (const auto& e : errors)
      if (!e.empty()) {
        ADD_FAILURE() << "run " << run << ": " << e;
        break;
      }
  }
}

TEST(ServerLoginPressure, ASilentFloodFromOneAddressLetsStationsFromAnotherIn) {
  ServerFixture server;
  constexpr int kStations = 10;
  SilentFlood flood("127.0.0.2", server.port(), 200);
  std::this_thread::sleep_for(1500ms);  // the flood fills what it can
  std::atomic<int> in{0};
  std::vector<std::string> errors(kStations);
  std::vector<std::thread> stations;
  for (int i = 0; i < kStations; ++i)
    stations.emplace_back([&, i] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100 * i));
      if (loginWithPause(server.port(), 200ms, &errors[static_cast<std::size_t>(i)])) ++in;
    });
  for (auto& t : stations) t.join();
  std::printf("[ pressure ] %d silent connections a second from 127.0.0.2 (%d made): %d of %d stations logged in\n",
              200, flood.made(), in.load(), kStations);
  EXPECT_EQ(in, kStations);
  for (const auto& e : errors)
    if (!e.empty()) {
      ADD_FAILURE() << e;
      break;
    }
  // The flood pushed out only its own connections.
  for (const auto& line : server.log()) EXPECT_EQ(line.find("127.0.0.1 "), std::string::npos) << line;
}

}  // namespace
