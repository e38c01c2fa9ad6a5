// The server under a hostile load over 127.0.0.1: idle connections under a thread limit,
// descriptors running out, huge frame announcements, oversized requests, floods of refused
// handshakes, and clients that vanish while their statement runs. Every loop is bounded.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/engine/server/remote_errors.h"
#include "platform/engine/server/worker_pool.h"
#include "platform/login_guard/refusal_log.h"
#include "tests/platform/engine/server/raw_client.h"
#include "tests/platform/os/child_process.h"

using namespace engine;
using namespace std::chrono_literals;

namespace {

constexpr const char* kEndless =
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c";

int childPort(ChildProcess& child) {
  const std::string line = child.readLine(20s);
  return line.rfind("port ", 0) == 0 ? std::stoi(line.substr(5)) : 0;
}

bool running(ChildProcess& child) { return !child.waitExit(0ms).has_value(); }

// Processor time the process used so far, in seconds.
double cpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(all.substr(all.rfind(')') + 2));
  std::string skip;
  for (int i = 3; i < 14; ++i) fields >> skip;
  long utime = 0, stime = 0;
  fields >> utime >> stime;
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

long residentKiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// Connections that connect and then send `bytes` (maybe none) and nothing more.
std::vector<int> openIdle(int port, int count, const std::string& bytes) {
  std::vector<int> fds;
  for (int i = 0; i < count; ++i) {
    try {
      const int fd = server::connectTcp("127.0.0.1", port, server::deadlineIn(2s));
      if (!bytes.empty()) [[maybe_unused]]
        auto w = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      fds.push_back(fd);
    } catch (const server::ChannelError&) {
    }
  }
  return fds;
}

void closeAll(std::vector<int>& fds) {
  for (int fd : fds) ::close(fd);
  fds.clear();
}

TEST(ServerLimits, FourHundredIdleConnectionsUnderAThreadLimitLeaveRoomForAGoodClient) {
  server::install();
  ChildProcess child({ZALTOR_SERVER_CHILD, "threads", "4"});
  const std::string first = child.readLine(20s);
  if (first.rfind("skip", 0) == 0) GTEST_SKIP() << first;
  const int port = first.rfind("port ", 0) == 0 ? std::stoi(first.substr(5)) : 0;
  ASSERT_GT(port, 0);
  // Each sends the first byte of a TLS record and stalls in the handshake.
  auto idle = openIdle(port, 400, std::string("\x16", 1));

  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(running(child)) << "the server process ended";
  std::string why;
  EXPECT_TRUE(goodClientServed(port, 10s, &why)) << why;
  EXPECT_TRUE(running(child));
  closeAll(idle);
  child.closeStdin();
  // The limit did bite: some connections found no thread, and only they were refused for it.
  const std::string counts = child.readLine(20s);
  std::printf("[ limits   ] %s\n", counts.c_str());
  EXPECT_EQ(counts.rfind("nothread ", 0), 0u);
  EXPECT_GT(std::atoi(counts.c_str() + 9), 0) << counts;
  const auto status = child.waitExit(20s);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  server::uninstall();
}

TEST(ServerLimits, DescriptorsRunningOutNeitherSpinNorLockOutGoodClients) {
  server::install();
  ChildProcess child({ZALTOR_SERVER_CHILD, "files", "12"});
  const int port = childPort(child);
  ASSERT_GT(port, 0);
  auto flood = openIdle(port, 100, "");
  std::this_thread::sleep_for(300ms);
  const double before = cpuSeconds(child.pid());
  std::this_thread::sleep_for(2s);
  const double used = cpuSeconds(child.pid()) - before;
  EXPECT_LT(used, 0.5) << "the server spins while it cannot accept";
  closeAll(flood);
  std::string why;
  EXPECT_TRUE(goodClientServed(port, 15s, &why)) << why;
  child.closeStdin();
  const auto status = child.waitExit(20s);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  server::uninstall();
}

TEST(ServerLimits, AGigabyteAnnouncementCostsOnlyTheBytesSent) {
  server::ServerOptions options;
  options.maxRequestBytes = server::wire::kMaxFrame;  // the announcement is within the limit
  ServerFixture server(options);
  RawClient raw(server.port());
  ASSERT_TRUE(raw.loggedIn());
  const long before = residentKiB();
  raw.channel().writeRaw(server::wire::frameHeader(server::wire::kMaxFrame) + std::string(1 << 20, 'x'),
                         server::deadlineIn(5s));
  std::this_thread::sleep_for(1s);
  const long grown = residentKiB() - before;
  EXPECT_LT(grown, 16 * 1024) << "KiB";
}

TEST(ServerLimits, OversizedRequestsGetAClearErrorAndTheSessionGoesOn) {
  server::ServerOptions options;
  options.maxRequestBytes = 64 * 1024;
  ServerFixture server(options);
  auto session = createRemoteSession(server.remote("sesGrande"));
  session->activate();
  struct Case {
    const char* what;
    std::vector<Value> params;
    const char* said;
  };
  const Case cases[] = {
      {"a blob beyond the size limit", {Value(Blob{std::string(100 * 1024, 'b')})}, "larger than the 65536 bytes"},
      {"more parameters than a statement may have", std::vector<Value>(40000), "parameters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      session->execute(ServerFixture::kDatabase, "SELECT ?1", c.params);
      ADD_FAILURE() << "no error";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.number(), server::kRequestTooLarge);
      EXPECT_NE(e.text().find(c.said), std::string::npos) << e.text();
    }
    EXPECT_EQ(session->execute(ServerFixture::kDatabase, "SELECT 1").rows.size(), 1u);
  }
}

TEST(ServerLimits, TenThousandRefusedHandshakesGiveAFewLogLines) {
  ServerFixture server;
  constexpr int kThreads = 4, kEach = 2500;
  std::atomic<int> sent{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        try {
          const int fd = server::connectTcp("127.0.0.1", server.port(), server::deadlineIn(2s));
          if (::send(fd, "not a handshake\n", 16, MSG_NOSIGNAL) == 16) ++sent;
          ::close(fd);
        } catch (const server::ChannelError&) {
        }
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_GT(sent, 9000);
  // A good client queues behind the flood: once it is served, the flood was handled.
  EXPECT_TRUE(goodClientServed(server.port(), 60s));
  server.stop();
  const auto lines = server.log();
  EXPECT_LE(lines.size(), 15u) << ::testing::PrintToString(lines);
  long long counted = 0;
  for (const auto& l : lines)
    if (l.find("conexões recusadas a mais") != std::string::npos) counted += std::stoll(l);
  EXPECT_GE(counted + static_cast<long long>(lines.size()), 5000) << ::testing::PrintToString(lines);
  std::printf("[ limits   ] %d refused handshakes sent, %zu log lines\n", sent.load(), lines.size());
}

TEST(ServerLimits, AVanishedClientsStatementIsInterrupted) {
  server::ServerOptions options;
  options.workerThreads = 1;  // the next client can only be served once that statement stops
  options.workingIntervalMs = 200;
  ServerFixture server(options);
  RawClient raw(server.port());
  ASSERT_TRUE(raw.loggedIn());
  raw.channel().writeFrame(server::wire::encodeExecute({ServerFixture::kDatabase, kEndless, {}}),
                           server::deadlineIn(5s));
  std::this_thread::sleep_for(300ms);
  raw.vanish();
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!server.logHas("interrompido: o cliente foi embora") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(server.logHas("Pedido do usuário 'zaltor' de 127.0.0.1 interrompido: o cliente foi embora"))
      << ::testing::PrintToString(server.log());
  EXPECT_TRUE(goodClientServed(server.port(), 5s));
}

TEST(ServerLimits, AClientThatLeavesBeforeItsAnswerEndsOnlyItsConnection) {
  ServerFixture server;
  for (int i = 0; i < 3; ++i) {
    RawClient raw(server.port());
    ASSERT_TRUE(raw.loggedIn());
    // An answer far larger than the socket buffers, to a client that is already gone: the
    // server's writes fail, and nothing else (a broken-pipe signal would end this process).
    raw.channel().writeFrame(
        server::wire::encodeExecute({ServerFixture::kDatabase, "SELECT zeroblob(8000000), zeroblob(8000000)", {}}),
        server::deadlineIn(5s));
    raw.vanish();
  }
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(goodClientServed(server.port(), 5s));
}

TEST(ServerLimits, StoppingTheServerEndsARunningStatementSoon) {
  ServerFixture server;
  RawClient raw(server.port());
  ASSERT_TRUE(raw.loggedIn());
  raw.channel().writeFrame(server::wire::encodeExecute({ServerFixture::kDatabase, kEndless, {}}),
                           server::deadlineIn(5s));
  std::this_thread::sleep_for(300ms);
  const auto start = std::chrono::steady_clock::now();
  server.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(WorkerPool, RunsEveryJobOnAtMostItsThreadsAndSurvivesAJobThatThrows) {
  server::WorkerPool pool(4);
  std::atomic<int> running{0}, most{0}, done{0};
  ASSERT_TRUE(pool.post([] { throw std::runtime_error("falha"); }, true));
  for (int i = 0; i < 40; ++i)
    ASSERT_TRUE(pool.post(
        [&] {
          const int now = ++running;
          int seen = most;
          while (now > seen && !most.compare_exchange_weak(seen, now)) {
          }
          std::this_thread::sleep_for(5ms);
          --running;
          ++done;
        },
        true));
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (done < 40 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(done, 40);
  EXPECT_LE(most, 4);
  EXPECT_LE(pool.threads(), 4);
  pool.stop();
  EXPECT_FALSE(pool.post([] {}, true));  // stopped: takes no more
}

TEST(RefusalLog, WritesTheFirstLinesOfAnIntervalAndCountsTheRest) {
  std::vector<std::string> written;
  login_guard::RefusalLog log([&](const std::string& l) { written.push_back(l); }, 60s, 3);
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 1000; ++i) log.refused("refused " + std::to_string(i), t0 + std::chrono::milliseconds(i));
  EXPECT_EQ(written.size(), 3u);
  log.tick(t0 + 30s);
  EXPECT_EQ(written.size(), 3u);  // the interval is not over
  log.tick(t0 + 61s);
  ASSERT_EQ(written.size(), 4u);
  EXPECT_EQ(written[3].rfind("997 ocorrências a mais nos últimos 61 s", 0), 0u) << written[3];
  log.refused("again", t0 + 62s);  // a new interval writes in full again
  EXPECT_EQ(written.back(), "again");
  log.flush();  // nothing counted: no summary
  EXPECT_EQ(written.back(), "again");
}

}  // namespace
