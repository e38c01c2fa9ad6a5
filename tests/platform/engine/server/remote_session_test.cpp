// A server engine and remote sessions in one process over 127.0.0.1: data both ways, blobs,
// refusals, lost links, re-activation, time-outs and the keep-alive ping.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/engine/engine_error.h"
#include "platform/engine/server/remote_errors.h"
#include "platform/engine/server/tls_channel.h"
#include "platform/engine/server/tls_psk.h"
#include "platform/engine/server/wire_protocol.h"
#include "platform/engine/table.h"
#include "tests/platform/engine/server/raw_client.h"
#include "tests/support/server_fixture.h"

using namespace engine;
using namespace std::chrono_literals;

namespace {

// Runs a server and its clients in one process and checks what crosses the link: typed values,
// blobs, error numbers, refusals and lost connections. Most tests start a ServerFixture, log in
// through activeRemote and compare what the client gets with what the server's own session sees.
// Misbehaving clients are played with a bare TlsChannel or a RawClient, and a server that falls
// silent with SilentServer. errorNumber turns a thrown EngineError into its number and gives 0
// when nothing is thrown. Several tests wait in real time, so their pauses and the configured
// limits belong together.
int errorNumber(const std::function<void()>& f) {
  try {
    f();
  } catch (const EngineError& e) {
    return e.number();
  }
  return 0;
}

// Lets the error of a failed activation through, which is how the refusal tests get its number.
// The caller owns the session and has to keep it for as long as it should stay connected.
std::unique_ptr<Session> activeRemote(const RemoteSettings& settings) {
  auto s = createRemoteSession(settings);
  s->activate();
  return s;
}

TEST(RemoteSession, SeesTheServersDataWithTypesBothWays) {
  ServerFixture server;
  server.local().execute(ServerFixture::kDatabase,
                         "CREATE TABLE tab_t (id INTEGER PRIMARY KEY, nome VARCHAR(20), valor FLOAT, quando TIMESTAMP, "
                         "dados BLOB, nada VARCHAR(5))");
  server.local().execute(ServerFixture::kDatabase,
                         "INSERT INTO tab_t VALUES (1, 'ANA', 2.5, '2009-01-31 10:20:30', x'00ff10', NULL)");

  auto client = activeRemote(server.remote("sesClient_PC1"));
  EXPECT_TRUE(client->remote());
  // The active session can be found by name in the client's process, whatever the case, and it is
  // this same object.
  EXPECT_EQ(findSession("sesclient_pc1"), client.get());
  const ResultSet rs = client->execute(ServerFixture::kDatabase, "SELECT * FROM tab_t");
  ASSERT_EQ(rs.rows.size(), 1u);
  ASSERT_EQ(rs.columns.size(), 6u);
  EXPECT_EQ(rs.columns[1].kind, FieldKind::String);
  EXPECT_EQ(rs.columns[3].kind, FieldKind::Timestamp);
  EXPECT_EQ(rs.columns[4].kind, FieldKind::Blob);
  EXPECT_EQ(rs.rows[0][0], Value(std::int64_t{1}));
  EXPECT_EQ(rs.rows[0][1], Value(std::string("ANA")));
  // 2.5 has an exact binary form, so comparing for equality is sound.
  EXPECT_EQ(rs.rows[0][2], Value(2.5));
  // The column's kind came over with the value, and the two together are enough to format the date
  // on this side.
  EXPECT_EQ(Field(rs.columns[3], &rs.rows[0][3]).asString(), "31/01/2009 10:20:30");
  // The length is explicit because the first byte is zero and would otherwise end the string.
  EXPECT_EQ(rs.rows[0][4], Value(Blob{std::string("\x00\xff\x10", 3)}));
  EXPECT_TRUE(isNull(rs.rows[0][5]));

  // Statements from the client land in the server's file; counts and numbers come back.
  const ResultSet ins = client->execute(ServerFixture::kDatabase, "INSERT INTO tab_t (id, nome) VALUES (?1, ?2)",
                                        {Value(std::int64_t{2}), Value(std::string("BIA"))});
  EXPECT_EQ(ins.rowsAffected, 1);
  EXPECT_EQ(ins.lastInsertId, 2);
  EXPECT_EQ(server.local().execute(ServerFixture::kDatabase, "SELECT nome FROM tab_t WHERE id = 2").rows[0][0],
            Value(std::string("BIA")));

  // Errors keep their numbers across the wire.
  const int duplicate =
      errorNumber([&] { client->execute(ServerFixture::kDatabase, "INSERT INTO tab_t (id) VALUES (1)"); });
  // Row 1 was inserted at the start, so this breaks the primary key. The client sees the engine's
  // own number, not a general link error.
  EXPECT_EQ(duplicate, kDuplicateKey);
  EXPECT_EQ(errorNumber([&] { client->execute("outra", "SELECT 1"); }), kDatabaseNotFound);
  // The in-memory database stays in the client's own process.
  client->execute(kMemoryDatabase, "CREATE TABLE copia_remota (a INTEGER)");
  // SQLite's code 1 is its general SQL error, here for a table that does not exist in the server's
  // file. The engine adds its base to it.
  EXPECT_EQ(errorNumber([&] { server.local().execute(ServerFixture::kDatabase, "SELECT * FROM copia_remota"); }),
            kSqliteErrorBase + 1);
}

TEST(RemoteSession, BlobOfFiveMebibytesRoundTripsThroughATable) {
  ServerFixture server;
  server.local().execute(ServerFixture::kDatabase, "CREATE TABLE tab_arq (id INTEGER, arq BLOB)");
  server.local().execute(ServerFixture::kDatabase, "INSERT INTO tab_arq VALUES (7, NULL)");
  TempDir files;
  std::string bytes(5 * 1024 * 1024, '\0');
  // A pattern that varies along the file, so that lost or swapped blocks show up. For i = 1 the
  // shift gives 324027, whose low byte is 187.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
  writeFileBytes(files.file("pagina.tif"), bytes);

  auto client = activeRemote(server.remote("sesBlob"));
  // The table reaches the server through the session's name, so client has to stay active while
  // the table is in use.
  Table save(client->name(), ServerFixture::kDatabase, "tab_arq");
  save.setFilter("id = 7");
  save.open();
  save.edit();
  save.loadBlobFromFile("arq", files.file("pagina.tif"));
  save.post();
  save.close();

  // A new Table, so the bytes really come back from the server.
  Table load(client->name(), ServerFixture::kDatabase, "tab_arq");
  load.setFilter("id = 7");
  load.open();
  ASSERT_EQ(load.recordCount(), 1);
  load.saveBlobToFile("arq", files.file("volta.tif"));
  // Compared inside EXPECT_TRUE, so a mismatch does not print megabytes of data.
  EXPECT_TRUE(readFileBytes(files.file("volta.tif")) == bytes);

  load.edit();
  load.clearField("arq");
  load.post();
  // Read by the server's own session: clearing the field on the client has to leave NULL in the
  // file. The table has a single row, so no WHERE is needed.
  EXPECT_TRUE(isNull(server.local().execute(ServerFixture::kDatabase, "SELECT arq FROM tab_arq").rows[0][0]));
}

TEST(RemoteSession, RefusalsAreLoggedAndTheServerKeepsServing) {
  ServerFixture server;
  server.engine().serverConfiguration().addUser("operador", "outra-senha", "", false, 1);

  RemoteSettings wrongKey = server.remote("sesChaveErrada");
  wrongKey.encryptionPassword = "chave-outra";
  // With another key the encryption handshake fails before any login is sent, so the client
  // reports a failed connection and not a refused login.
  EXPECT_EQ(errorNumber([&] { activeRemote(wrongKey); }), server::kCannotConnect);

  RemoteSettings wrongPassword = server.remote("sesSenhaErrada");
  wrongPassword.password = "senha-errada";
  EXPECT_EQ(errorNumber([&] { activeRemote(wrongPassword); }), server::kLoginRefused);

  RemoteSettings unknownUser = server.remote("sesDesconhecido");
  unknownUser.user = "ninguem";
  // The same number as for a wrong password. Only the server's log names the user who was refused.
  EXPECT_EQ(errorNumber([&] { activeRemote(unknownUser); }), server::kLoginRefused);

  // A user who is no administrator cannot use the administration port, and has no rights on the
  // database; one connection is its limit.
  RemoteSettings plain = server.remote("sesOperador");
  plain.user = "operador";
  plain.password = "outra-senha";
  RemoteSettings plainAdmin = plain;
  plainAdmin.sessionName = "sesOperadorAdmin";
  plainAdmin.port = server.adminPort();
  EXPECT_EQ(errorNumber([&] { activeRemote(plainAdmin); }), server::kLoginRefused);
  // Kept open on purpose: it uses up the user's one connection, which the second login below runs
  // into.
  auto operador = activeRemote(plain);
  // A database the user has no rights on is reported exactly like one that does not exist.
  EXPECT_EQ(errorNumber([&] { operador->execute(ServerFixture::kDatabase, "SELECT 1"); }), kDatabaseNotFound);
  RemoteSettings second = plain;
  second.sessionName = "sesOperador2";
  EXPECT_EQ(errorNumber([&] { activeRemote(second); }), server::kLoginRefused);

  EXPECT_TRUE(server.logHas("a negociação da criptografia falhou")) << ::testing::PrintToString(server.log());
  EXPECT_TRUE(server.logHas("Login do usuário 'zaltor' de 127.0.0.1 recusado: usuário ou senha inválidos"));
  EXPECT_TRUE(server.logHas("Login do usuário 'ninguem'"));
  EXPECT_TRUE(server.logHas("porta de administração"));
  EXPECT_TRUE(server.logHas("limite de conexões"));
  // Neither the valid passwords nor the mistyped one may show up in any line of the log.
  for (const auto& line : server.log())
    for (const char* password : {"senha-errada", "outra-senha", ServerFixture::kPassword})
      EXPECT_EQ(line.find(password), std::string::npos) << line;

  // The same port that refused the plain user accepts an administrator, so that refusal was about
  // the user.
  auto admin = RemoteSettings(server.remote("sesAdmin"));
  admin.port = server.adminPort();
  // The session is a temporary that lives to the end of the statement, long enough for the query.
  EXPECT_EQ(activeRemote(admin)->execute(ServerFixture::kDatabase, "SELECT 40 + 2").rows[0][0],
            Value(std::int64_t{42}));
  EXPECT_EQ(activeRemote(server.remote("sesDepois"))->execute(ServerFixture::kDatabase, "SELECT 1").rows.size(), 1u);
}

TEST(RemoteSession, GarbledFramesEndOnlyThatConnection) {
  ServerFixture server;
  auto ctx = server::makeClientContext(server::derivePreSharedKey(ServerFixture::kEncryption));
  // One deadline of 5 seconds shared by all the raw connections of this test, not 5 seconds for
  // each step.
  const auto deadline = server::deadlineIn(5s);
  struct Case {
    const char* what;
    std::string bytes;
    const char* logged;
  };
  // The first frame announces 1048576 bytes and sends two, so the server has to refuse it on the
  // length alone. In the other two the length matches the bytes, so the frame is whole and its
  // content is what fails.
  const Case cases[] = {
      {"frame longer than a login may be", server::wire::frameHeader(1 << 20) + "xx", "recusada: mensagem ilegível"},
      {"login cut short", server::wire::frameHeader(3) + std::string("\x01\x00\x00", 3), "recusada: login ilegível"},
      {"not a login", server::wire::frameHeader(1) + std::string("\x03", 1), "recusada: login ilegível"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server::TlsChannel raw(server::connectTcp("127.0.0.1", server.port(), deadline), ctx.get(), false);
    raw.handshake(deadline);
    // Sent as it is, because these bytes already carry their own header.
    raw.writeRaw(c.bytes, deadline);
    // The server answers by closing the connection.
    EXPECT_THROW(raw.readFrame(1024, deadline), server::ChannelError);
    EXPECT_TRUE(server.logHas(c.logged)) << ::testing::PrintToString(server.log());
  }

  // After the login, a request the server cannot read ends that session only.
  auto good = activeRemote(server.remote("sesBom"));
  {
    server::TlsChannel raw(server::connectTcp("127.0.0.1", server.port(), deadline), ctx.get(), false);
    raw.handshake(deadline);
    raw.writeFrame(server::wire::encodeLogin(
                       {server::wire::kProtocolVersion, ServerFixture::kUser, ServerFixture::kPassword, "sesCru"}),
                   deadline);
    EXPECT_EQ(server::wire::messageType(raw.readFrame(1024, deadline)), server::wire::MessageType::LoginAccepted);
    // writeFrame adds a correct header, so the server receives a whole frame and fails on reading
    // the request inside it.
    raw.writeFrame(std::string("\x02\x00\x00", 3), deadline);
    EXPECT_THROW(raw.readFrame(1024, deadline), server::ChannelError);
  }
  EXPECT_TRUE(server.logHas("Conexão do usuário 'zaltor' de 127.0.0.1 encerrada: mensagem ilegível"));
  // This session was open before the garbled request and still gets its answer.
  EXPECT_EQ(good->execute(ServerFixture::kDatabase, "SELECT 1").rows.size(), 1u);

  // A bare port probe (connect and close) is not worth a log line.
  const auto before = server.log().size();
  ::close(server::connectTcp("127.0.0.1", server.port(), deadline));
  // Gives the server time to write a line if it were going to; that nothing was logged can only be
  // checked after a wait.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(server.log().size(), before);
}

// However the bytes of requests arrive (several at once, or a request in pieces with pauses
// longer than a worker waits for a connection's next request), each gets its own answer, in order.
TEST(RemoteSession, RequestsAreAnsweredInOrderHoweverTheirBytesArrive) {
  ServerFixture server;
  RawClient raw(server.port());
  ASSERT_TRUE(raw.loggedIn());
  // Builds the complete bytes of a request as a string, so that the cases can join requests or cut
  // them anywhere.
  const auto frame = [](int n) {
    const std::string payload =
        server::wire::encodeExecute({ServerFixture::kDatabase, "SELECT " + std::to_string(n), {}});
    return server::wire::frameHeader(payload.size()) + payload;
  };
  struct Case {
    const char* what;
    std::vector<std::string> pieces;  // written one after the other, with a pause between
    std::vector<int> answers;
  };
  const std::string third = frame(3);
  // The length takes the first 4 bytes, so the cuts at 2 and 4 fall inside it and right after it.
  // The last case cuts at 7 and 16, inside the request, and needs a frame of at least 16 bytes or
  // substr throws.
  const Case cases[] = {
      {"two requests in one write", {frame(1) + frame(2)}, {1, 2}},
      {"a pause before the request", {"", frame(3)}, {3}},
      {"the length, a pause, the rest", {third.substr(0, 4), third.substr(4)}, {3}},
      {"part of the length, a pause, the rest and the next request",
       {third.substr(0, 2), third.substr(2) + frame(4)},
       {3, 4}},
      {"the request cut in three", {third.substr(0, 7), third.substr(7, 9), third.substr(16)}, {3}},
  };
  // All the cases share one connection, so an answer left unread in one would turn up as a wrong
  // answer in the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
      if (i > 0) std::this_thread::sleep_for(60ms);
      // An empty piece writes nothing; it is in the list only for the pause that follows it.
      if (!c.pieces[i].empty()) raw.channel().writeRaw(c.pieces[i], server::deadlineIn(5s));
    }
    for (const int expected : c.answers) {
      const std::string reply = raw.channel().readFrame(server::wire::kMaxFrame, server::deadlineIn(5s));
      ASSERT_EQ(server::wire::messageType(reply), server::wire::MessageType::Result);
      const ResultSet rs = server::wire::decodeResult(reply);
      ASSERT_EQ(rs.rows.size(), 1u);
      // SELECT n answers n, so the value tells which request this reply belongs to.
      EXPECT_EQ(rs.rows[0][0], Value(std::int64_t{expected}));
    }
  }
}

TEST(RemoteSession, StoppedServerGivesLostConnectionUntilReactivated) {
  ServerFixture server;
  server.local().execute(ServerFixture::kDatabase, "CREATE TABLE tab_r (a INTEGER)");
  auto client = activeRemote(server.remote("sesClient_PC2"));
  client->execute(ServerFixture::kDatabase, "INSERT INTO tab_r VALUES (1)");

  // The client is not told. It finds out with its next request.
  server.stop();
  try {
    client->execute(ServerFixture::kDatabase, "INSERT INTO tab_r VALUES (2)");
    FAIL() << "no error";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), kLostConnection);
    EXPECT_TRUE(e.lostConnection());
    EXPECT_NE(std::string(e.what()).find("The connection to the database server at '127.0.0.1' has been lost"),
              std::string::npos);
  }
  // Still lost, at once, without waiting for a time-out.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(errorNumber([&] { client->execute(ServerFixture::kDatabase, "SELECT 1"); }), kLostConnection);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  // Re-activating while the server is away fails to connect.
  client->deactivate();
  // The number changes: the session is no longer one that lost its link but one that cannot make a
  // new link.
  EXPECT_EQ(errorNumber([&] { client->activate(); }), server::kCannotConnect);

  // The client keeps its old settings, so the server has to come back on the same port for the
  // next line to work.
  server.start();
  client->activate();
  client->execute(ServerFixture::kDatabase, "INSERT INTO tab_r VALUES (3)");
  // Rows 1 and 3. The insert that failed while the server was down is not repeated after the
  // reconnection.
  EXPECT_EQ(client->execute(ServerFixture::kDatabase, "SELECT count(*) FROM tab_r").rows[0][0], Value(std::int64_t{2}));
}

TEST(RemoteSession, LongRequestsOutliveTheTimeOutWhileTheServerWorks) {
  server::ServerOptions options;
  // Well below the client's time-out of 1 second, so several intervals pass within it while the
  // insert waits.
  options.workingIntervalMs = 200;
  ServerFixture server(options);
  server.local().execute(ServerFixture::kDatabase, "CREATE TABLE tab_l (a INTEGER)");
  RemoteSettings settings = server.remote("sesLongo");
  settings.timeoutSeconds = 1;
  auto client = activeRemote(settings);

  // The server station holds the write lock for 2.5 s; the client's insert waits for it.
  server.local().execute(ServerFixture::kDatabase, "BEGIN IMMEDIATE");
  // The commit has to come from another thread, because this one is blocked in the client's insert
  // until the lock is released.
  std::thread release([&] {
    std::this_thread::sleep_for(2500ms);
    server.local().execute(ServerFixture::kDatabase, "COMMIT");
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_NO_THROW(client->execute(ServerFixture::kDatabase, "INSERT INTO tab_l VALUES (1)"));
  // Twice the time-out at least, which proves that the insert really waited. It is less than 2.5 s
  // because the clock starts a little after the other thread.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 2s);
  // Has to be reached on every path: destroying a thread that was not joined ends the process.
  // That is why the checks above are EXPECT and not ASSERT, which would return early.
  release.join();
  EXPECT_EQ(client->execute(ServerFixture::kDatabase, "SELECT count(*) FROM tab_l").rows[0][0], Value(std::int64_t{1}));
}

// A peer that takes the connection and then says nothing.
class SilentServer {
 public:
  // Listens at once and serves a single client on its own thread. With acceptLogin false it takes
  // the TCP connection and does not even answer the handshake; with true it completes the login
  // and goes silent after that.
  explicit SilentServer(bool acceptLogin) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    // The port stays 0, so the system picks a free one, and getsockname reads it back below.
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::listen(fd_, 4);
    socklen_t len = sizeof sa;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
    port_ = ntohs(sa.sin_port);
    // The key is derived before any client arrives, so the client's time-out measures silence.
    context_ = server::makeServerContext(server::derivePreSharedKey(ServerFixture::kEncryption));
    thread_ = std::thread([this, acceptLogin] {
      const int c = ::accept(fd_, nullptr, nullptr);
      // Also the way out when no client ever came: the destructor shuts the listening socket down
      // to end the wait.
      if (c < 0) return;
      if (!acceptLogin) {
        // Kept open, because closing it would tell the client that the link is gone, and the test
        // is about silence.
        held_ = c;
        return;
      }
      try {
        channel_ = std::make_unique<server::TlsChannel>(c, context_.get(), true);
        const auto deadline = server::deadlineIn(5s);
        channel_->handshake(deadline);
        // The login is read but not looked at, so any user and password get in.
        channel_->readFrame(4096, deadline);
        channel_->writeFrame(server::wire::encodeBare(server::wire::MessageType::LoginAccepted), deadline);
      } catch (const server::ChannelError& e) {
        // An exception must not leave the thread, so it is turned into a test failure here.
        ADD_FAILURE() << e.what();
      }
    });
  }
  ~SilentServer() {
    ::shutdown(fd_, SHUT_RDWR);
    // Joined before channel_ and held_ are touched, since the thread is the one that sets them.
    thread_.join();
    channel_.reset();
    if (held_ >= 0) ::close(held_);
    ::close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int held_ = -1;
  int port_ = 0;
  // Started in the constructor's body once context_ is set, because the thread uses it for the
  // handshake.
  std::thread thread_;
  server::SslCtxPtr context_;
  // Declared after context_ and therefore destroyed before it.
  std::unique_ptr<server::TlsChannel> channel_;
};

TEST(RemoteSession, SilentServersTimeOut) {
  RemoteSettings settings;
  settings.sessionName = "sesSilencio";
  settings.host = "127.0.0.1";
  settings.encryptionPassword = ServerFixture::kEncryption;
  settings.user = "zaltor";
  settings.password = "x";
  settings.timeoutSeconds = 1;
  // Comes before the first remote session and is undone at the end, when the sessions of both
  // blocks are gone.
  server::install();
  {
    SilentServer silent(false);
    settings.port = silent.port();
    const auto start = std::chrono::steady_clock::now();
    // The silence falls before the login is done, so the time-out counts as a failure to connect.
    EXPECT_EQ(errorNumber([&] { activeRemote(settings); }), server::kCannotConnect);
    // The time-out is 1 second; the rest is slack for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  }
  {
    SilentServer silent(true);
    settings.port = silent.port();
    // Declared after silent, so the session is closed while its peer still exists.
    auto client = activeRemote(settings);
    const auto start = std::chrono::steady_clock::now();
    // The login went through this time, so the same silence now counts as a lost connection.
    EXPECT_EQ(errorNumber([&] { client->execute("zaltor", "SELECT 1"); }), kLostConnection);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  }
  server::uninstall();
}

TEST(RemoteSession, PingKeepsAnIdleLinkAlive) {
  server::ServerOptions options;
  // The pings come every second, inside this limit, and the pause of 3.5 s below goes well beyond
  // it. Changing one of the three means checking the others.
  options.idleLimitSeconds = 2;
  ServerFixture server(options);
  RemoteSettings pinging = server.remote("sesComPing");
  pinging.pingEnabled = true;
  pinging.pingIntervalSeconds = 1;
  auto withPing = activeRemote(pinging);
  auto withoutPing = activeRemote(server.remote("sesSemPing"));

  std::this_thread::sleep_for(3500ms);
  EXPECT_EQ(withPing->execute(ServerFixture::kDatabase, "SELECT 1").rows.size(), 1u);
  // The session without pings was closed by the server during the pause and learns of it only now.
  EXPECT_EQ(errorNumber([&] { withoutPing->execute(ServerFixture::kDatabase, "SELECT 1"); }), kLostConnection);
  EXPECT_TRUE(server.logHas("encerrada: ociosa por tempo demais"));
}

TEST(RemoteSession, UnencryptedSessionsAreRefused) {
  ServerFixture server;
  RemoteSettings plain = server.remote("sesAberta");
  plain.encrypted = false;
  // The number sets this apart from a failed connection and from a refused login.
  EXPECT_EQ(errorNumber([&] { activeRemote(plain); }), server::kNotEncrypted);
}

}  // namespace

// The server names the sessions of its logged-in clients; one that logs out, vanishes or goes idle
// for too long is no longer among them.
TEST(RemoteSession, TheServerListsTheSessionsOfItsConnectedClients) {
  server::ServerOptions options;
  // Short enough for the silent client to be dropped within the test. It also means that the
  // clients without pings have to be seen in the list before 2 seconds of idling are over.
  options.idleLimitSeconds = 2;
  ServerFixture server(options);
  // Asks up to 100 times, 50 ms apart, so about 5 seconds, because the server notices departures
  // with a delay. It gives back the last list seen, so a failure shows what was there. The
  // expected names have to be sorted, as the list is sorted before it is compared.
  const auto sessoesAte = [&server](const std::vector<std::string>& esperadas) {
    std::vector<std::string> atuais;
    for (int i = 0; i < 100; ++i) {
      // Without a running server there is no list at all; the text in its place matches none of
      // the expected lists.
      atuais = server::connectedSessions(server.engine()).value_or(std::vector<std::string>{"(nenhum servidor)"});
      std::sort(atuais.begin(), atuais.end());
      if (atuais == esperadas) break;
      std::this_thread::sleep_for(50ms);
    }
    return atuais;
  };
  EXPECT_EQ(sessoesAte({}), std::vector<std::string>{});

  auto a = activeRemote(server.remote("sesClient_A"));
  RemoteSettings comPing = server.remote("sesClient_B");
  // Pings keep this session in the list after the idle limit has removed the silent one.
  comPing.pingEnabled = true;
  comPing.pingIntervalSeconds = 1;
  auto b = activeRemote(comPing);
  RawClient sumido(server.port());
  ASSERT_TRUE(sumido.loggedIn());
  RawClient calado(server.port());
  ASSERT_TRUE(calado.loggedIn());
  // Both raw clients log in under the same name and are listed twice: the list has one entry per
  // connection.
  EXPECT_EQ(sessoesAte({"sesClient_A", "sesClient_B", "sesCru", "sesCru"}),
            (std::vector<std::string>{"sesClient_A", "sesClient_B", "sesCru", "sesCru"}));

  a->deactivate();
  // Goes without logging out, unlike a, and has to leave the list all the same.
  sumido.vanish();
  // One sesCru is left, that of calado, which stays open but sends nothing more.
  EXPECT_EQ(sessoesAte({"sesClient_B", "sesCru"}), (std::vector<std::string>{"sesClient_B", "sesCru"}));
  // The silent one goes once it has been idle for longer than the server allows.
  EXPECT_EQ(sessoesAte({"sesClient_B"}), std::vector<std::string>{"sesClient_B"});
  b->deactivate();
  EXPECT_EQ(sessoesAte({}), std::vector<std::string>{});

  server.stop();
  // After a stop the answer is an empty optional, which differs from the empty list of a server
  // with no clients.
  EXPECT_FALSE(server::connectedSessions(server.engine()));
}
