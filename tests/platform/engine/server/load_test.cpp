// Many clients at once against one server: every write arrives exactly once and every client
// reads back what it wrote. Bounded in count and in time; the numbers are printed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/engine/engine_error.h"
#include "tests/support/server_fixture.h"

using namespace engine;
using namespace std::chrono_literals;

namespace {

// Sixteen threads, each with its own remote session, insert rows into one table and read each row
// back right after writing it. The threads share atomic counters and a list of first errors, which
// the main thread judges once all have been joined. The server's own session then counts the rows,
// so the result does not rest on what the clients believe. Running out of time raises no error in
// a thread; it shows as too few inserts.
constexpr int kClients = 16;
constexpr int kRowsPerClient = 500;
// Looked at before each insert, so a request already under way may end after it.
constexpr auto kTimeLimit = 240s;

TEST(ServerLoad, SixteenClientsInsertAndReadWithoutLossOrDuplicates) {
  ServerFixture server;
  server.local().execute(ServerFixture::kDatabase,
                         "CREATE TABLE tab_carga (id AUTOINC, cliente INTEGER, seq INTEGER, texto VARCHAR(40), "
                         "PRIMARY KEY (id))");
  const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
  std::atomic<int> inserted{0}, readBack{0}, failures{0};
  // One slot per client, sized before the threads start. Each thread writes only its own slot, so
  // no lock is needed.
  std::vector<std::string> firstError(kClients);
  std::vector<std::thread> clients;
  const auto start = std::chrono::steady_clock::now();
  for (int c = 0; c < kClients; ++c) {
    // c is copied because the loop goes on changing it. The rest is taken by reference and
    // outlives the threads, which are joined below.
    clients.emplace_back([&, c] {
      // An exception that left the thread's function would end the whole process. Caught here, it
      // ends just this client's loop.
      try {
        auto session = createRemoteSession(server.remote("sesCarga" + std::to_string(c)));
        session->activate();
        for (int i = 0; i < kRowsPerClient && std::chrono::steady_clock::now() < deadline; ++i) {
          const std::string text = "cliente " + std::to_string(c) + " linha " + std::to_string(i);
          session->execute(ServerFixture::kDatabase, "INSERT INTO tab_carga (cliente, seq, texto) VALUES (?1, ?2, ?3)",
                           {Value(std::int64_t{c}), Value(std::int64_t{i}), Value(text)});
          // Counted after execute() returns, so an insert that throws is not counted.
          ++inserted;
          const ResultSet rs =
              session->execute(ServerFixture::kDatabase, "SELECT texto FROM tab_carga WHERE cliente = ?1 AND seq = ?2",
                               {Value(std::int64_t{c}), Value(std::int64_t{i})});
          // A wrong answer is counted and the loop goes on.
          if (rs.rows.size() == 1 && rs.rows[0][0] == Value(text))
            ++readBack;
          else
            ++failures;
        }
      } catch (const std::exception& e) {
        ++failures;
        firstError[static_cast<std::size_t>(c)] = e.what();
      }
    });
  }
  for (auto& t : clients) t.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (const auto& e : firstError) EXPECT_TRUE(e.empty()) << e;

  // seq stays below 500, so client * 100000 + seq is different for each pair: client 3, row 42
  // gives 300042.
  const ResultSet totals = server.local().execute(
      ServerFixture::kDatabase,
      "SELECT count(*), count(DISTINCT cliente * 100000 + seq), min(seq), max(seq) FROM tab_carga");
  const auto rows = std::get<std::int64_t>(totals.rows[0][0]);
  const auto distinct = std::get<std::int64_t>(totals.rows[0][1]);
  // The factor 2 is for the insert and the read of each round: 8000 inserts make 16000 requests.
  std::printf("[ load     ] %d clients x %d inserts and reads: %.2f s, %.0f requests/s; %lld rows, %lld distinct\n",
              kClients, kRowsPerClient, seconds, 2.0 * inserted / seconds, static_cast<long long>(rows),
              static_cast<long long>(distinct));
  RecordProperty("seconds", std::to_string(seconds));
  EXPECT_EQ(inserted, kClients * kRowsPerClient) << "time limit reached";
  EXPECT_EQ(readBack, kClients * kRowsPerClient);
  EXPECT_EQ(failures, 0);
  // Fewer rows than 8000 means a write was lost. More rows than distinct pairs means one arrived
  // twice.
  EXPECT_EQ(rows, kClients * kRowsPerClient);
  EXPECT_EQ(distinct, kClients * kRowsPerClient);
}

}  // namespace
