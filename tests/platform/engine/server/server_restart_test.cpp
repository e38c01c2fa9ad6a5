// A server that stops and starts again gets its port back, also while a child process that
// another thread has just started (and that has not yet replaced itself with its program) still
// holds a copy of the old listening socket.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "tests/platform/engine/server/raw_client.h"

using namespace engine;
using namespace std::chrono_literals;

namespace {

TEST(ServerRestart, TheServerGetsItsPortBackWhileAChildStillHoldsTheOldListener) {
  ServerFixture server;
  const int port = server.port();
  // The child holds every descriptor of this process, the listening socket included, for a while.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::usleep(400000);
    ::_exit(0);
  }
  server.stop();
  std::string failure;
  try {
    server.start();
  } catch (const EngineError& e) {
    failure = e.text();
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(failure, "");
  EXPECT_EQ(server.port(), port);
  EXPECT_TRUE(goodClientServed(port, 5s));
}

}  // namespace
