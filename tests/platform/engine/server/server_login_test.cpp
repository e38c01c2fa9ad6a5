// Logins under attack: an unknown user costs what a wrong password costs, failed logins slow
// their peer down, and a server that cannot read its configuration tells the client no more
// than that.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "platform/engine/server/remote_errors.h"
#include "platform/login_guard/login_throttle.h"
#include "tests/platform/engine/server/raw_client.h"

using namespace engine;
using namespace std::chrono_literals;

namespace {

// How long the server takes to refuse one login. The connection key is derived once, so that only
// the server's work is timed.
double refusedLoginOnceMs(int port, const std::string& user, const std::string& password) {
  using namespace engine::server;
  static const auto context = makeClientContext(derivePreSharedKey(ServerFixture::kEncryption));
  const auto deadline = deadlineIn(10s);
  TlsChannel channel(connectTcp("127.0.0.1", port, deadline), context.get(), false);
  channel.handshake(deadline);
  const auto start = std::chrono::steady_clock::now();
  channel.writeFrame(wire::encodeLogin({wire::kProtocolVersion, user, password, "sesTempo"}), deadline);
  const std::string reply = channel.readFrame(wire::kMaxLoginFrame, deadline);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(wire::messageType(reply), wire::MessageType::Error);
  return ms;
}

TEST(ServerLogin, AnUnknownUserTakesAsLongAsAWrongPassword) {
  server::ServerOptions options;
  options.failedLoginsBeforeDelay = 1000;  // no slowing down here
  ServerFixture server(options);
  // The two kinds of login take turns and each keeps its fastest try: a busy machine only ever adds
  // time, so the fastest try is the server's own work, and both kinds meet the same load.
  double unknown = 1e9;
  double wrong = 1e9;
  for (int i = 0; i < 7; ++i) {
    unknown = std::min(unknown, refusedLoginOnceMs(server.port(), "ninguem", "qualquer"));
    wrong = std::min(wrong, refusedLoginOnceMs(server.port(), ServerFixture::kUser, "errada"));
  }
  std::printf("[ login    ] refused login: unknown user %.1f ms, wrong password %.1f ms\n", unknown, wrong);
  // Same order of magnitude; without the check against a stand-in hash the unknown user is
  // answered many times faster.
  EXPECT_LT(wrong / unknown, 3.0);
  EXPECT_LT(unknown / wrong, 3.0);
}

TEST(ServerLogin, FailedLoginsKeepTheirPeerOutForAWhile) {
  server::ServerOptions options;
  options.failedLoginsBeforeDelay = 2;
  options.failedLoginDelayMs = 1500;
  ServerFixture server(options);
  for (int i = 0; i < 3; ++i)
    EXPECT_THROW(
        createRemoteSession(remoteSettings(server.port(), "sesErro", ServerFixture::kUser, "errada"))->activate(),
        EngineError);
  // Even the right password is turned away from that address for now, without a login.
  try {
    createRemoteSession(server.remote("sesCerta"))->activate();
    ADD_FAILURE() << "accepted";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), server::kCannotConnect) << e.what();
  }
  EXPECT_TRUE(server.logHas("recusada: logins com falha demais")) << ::testing::PrintToString(server.log());
  EXPECT_TRUE(server.logHas("recusadas por 1500 ms"));
  std::this_thread::sleep_for(1600ms);
  EXPECT_TRUE(goodClientServed(server.port(), 5s));
}

TEST(ServerLogin, AnUnreadableConfigurationStaysInTheServersLog) {
  ServerFixture server;
  const std::string scf = server.engine().settings().serverConfigurationFile;
  std::filesystem::rename(scf, scf + ".guardado");
  std::filesystem::create_directory(scf);  // cannot be read as a file
  try {
    createRemoteSession(server.remote("sesConf"))->activate();
    ADD_FAILURE() << "accepted";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), server::kLoginRefused);
    EXPECT_NE(e.text().find("cannot check logins"), std::string::npos) << e.text();
    EXPECT_EQ(e.text().find(server.folder()), std::string::npos) << e.text();
    EXPECT_EQ(e.text().find("zaltor.scf"), std::string::npos) << e.text();
  }
  EXPECT_TRUE(server.logHas("zaltor.scf' cannot be read")) << ::testing::PrintToString(server.log());
  std::filesystem::remove(scf);
  std::filesystem::rename(scf + ".guardado", scf);
  EXPECT_TRUE(goodClientServed(server.port(), 5s));
}

TEST(LoginThrottle, KeepsAPeerOutLongerWithEachFailureUpToTheCeiling) {
  login_guard::LoginThrottle throttle(2, 1000ms, 5000ms);
  const auto t = std::chrono::steady_clock::now();
  const std::chrono::milliseconds expected[] = {0ms, 0ms, 1000ms, 2000ms, 4000ms, 5000ms, 5000ms};
  for (const auto& e : expected) EXPECT_EQ(throttle.failed("10.0.0.1", t), e);
  EXPECT_TRUE(throttle.blocked("10.0.0.1", t + 4999ms));
  EXPECT_FALSE(throttle.blocked("10.0.0.1", t + 5000ms));
  EXPECT_FALSE(throttle.blocked("10.0.0.2", t));  // per peer
  throttle.succeeded("10.0.0.1");
  EXPECT_FALSE(throttle.blocked("10.0.0.1", t));
  EXPECT_EQ(throttle.failed("10.0.0.1", t), 0ms);  // a clean slate
}

}  // namespace
