// The server's own lines in the station's log are Portuguese, like the rest of that log: support
// reads them together. What the engine itself says (its error texts, which the program and the
// clients match on) stays as the engine says it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "tests/platform/engine/server/raw_client.h"

using namespace engine;
using namespace std::chrono_literals;

namespace {

// Polls the log every 20 ms until a line begins with `start` or `within` runs out. The log is read
// at least once, even with a zero wait, and the search is held to position 0, so the same text
// further along a line does not count.
bool waitForLine(const ServerFixture& server, const std::string& start, std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  do {
    for (const auto& line : server.log())
      if (line.rfind(start, 0) == 0) return true;
    std::this_thread::sleep_for(20ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

TEST(ServerLog, TheServersOwnLinesArePortuguese) {
  struct Case {
    const char* what;
    // Applied before the fixture is built, so the server starts with the case's limits.
    std::function<void(server::ServerOptions&)> options;
    std::function<void(ServerFixture&)> act;
    std::string line;  // how the line starts
  };
  const Case cases[] = {
      {"a connection that never logs in", [](auto& o) { o.loginSeconds = 1; },
       [](ServerFixture& s) {
         const int fd = server::connectTcp("127.0.0.1", s.port(), server::deadlineIn(2s));
         // One byte and then silence, so the connection never gets as far as a login. MSG_NOSIGNAL
         // makes a send to a closed peer return an error instead of ending the test process with
         // SIGPIPE.
         [[maybe_unused]] const auto w = ::send(fd, "\x16", 1, MSG_NOSIGNAL);
         // Longer than the login limit of 1 s: the server has to end the connection before the
         // close below does.
         std::this_thread::sleep_for(1500ms);
         ::close(fd);
       },
       "Conexão de 127.0.0.1 encerrada: sem login no prazo"},
      {"no room for one more connection", [](auto& o) { o.maxConnections = 1; },
       [](ServerFixture& s) {
         RawClient in(s.port());
         // The only place must be taken before the second connection comes. A failed ASSERT leaves
         // just this lambda; the loop still goes on to look for the line.
         ASSERT_TRUE(in.loggedIn());
         const int fd = server::connectTcp("127.0.0.1", s.port(), server::deadlineIn(2s));
         std::this_thread::sleep_for(300ms);
         ::close(fd);
       },
       "Conexão de 127.0.0.1 recusada: conexões demais (no máximo 1)"},
      {"a wrong password", [](auto&) {},
       [](ServerFixture& s) { RawClient refused(s.port(), ServerFixture::kUser, "errada"); },
       "Login do usuário 'zaltor' de 127.0.0.1 recusado: usuário ou senha inválidos"},
      {"a client that vanishes", [](auto&) {},
       [](ServerFixture& s) {
         RawClient gone(s.port());
         ASSERT_TRUE(gone.loggedIn());
         gone.vanish();
       },
       "Conexão do usuário 'zaltor' de 127.0.0.1 perdida: "},
      {"a logged-in client that stays silent", [](auto& o) { o.idleLimitSeconds = 1; },
       [](ServerFixture& s) {
         RawClient silent(s.port());
         ASSERT_TRUE(silent.loggedIn());
         // Outlasts the idle limit of 1 s while the client still holds its connection open.
         std::this_thread::sleep_for(1500ms);
       },
       "Conexão do usuário 'zaltor' de 127.0.0.1 encerrada: ociosa por tempo demais"},
      {"refusals beyond the lines of an interval",
       [](auto& o) {
         // Three refusals with one line allowed leave 3 - 1 = 2 for the summary line.
         o.refusalLogLines = 1;
         o.failedLoginsBeforeDelay = 100;
       },
       [](ServerFixture& s) {
         for (int i = 0; i < 3; ++i) RawClient refused(s.port(), ServerFixture::kUser, "errada");
         s.stop();
       },
       "2 conexões recusadas a mais nos últimos "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server::ServerOptions options;
    c.options(options);
    // A new server for each case, so that a line from an earlier case cannot satisfy this one.
    ServerFixture server(options);
    c.act(server);
    EXPECT_TRUE(waitForLine(server, c.line, 5s)) << ::testing::PrintToString(server.log());
    // Looks through the whole log so far, not just the expected line.
    for (const auto& line : server.log())
      for (const char* english : {"Connection", " from ", "refused", "closed", "lost", "Request", "more refused"})
        EXPECT_EQ(line.find(english), std::string::npos) << line;
  }
}

}  // namespace
