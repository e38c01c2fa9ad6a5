// A one-row query through a remote session (TLS over loopback to a server in this process)
// against the same query on a local session of the same database, in one run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/ratio_reporter.h"
#include "foundation/colaboradores_sistema.h"
#include "platform/engine/engine.h"
#include "platform/engine/local_session.h"
#include "platform/engine/server/engine_server.h"
#include "platform/engine/session.h"

namespace {

constexpr const char* kEncryption = "chave-bench";
constexpr const char* kUser = "zaltor";
constexpr const char* kPassword = "senha-bench";
constexpr const char* kQuery = "SELECT nome, valor FROM tab_b WHERE id = 500";

std::string gFolder;
std::unique_ptr<engine::Engine> gServer;
std::unique_ptr<engine::LocalSession> gLocal;
std::unique_ptr<engine::Session> gRemote;

void prepare() {
  char pattern[] = "/tmp/zaltor-bench-remote-XXXXXX";
  gFolder = ::mkdtemp(pattern);
  engine::server::install();
  engine::EngineSettings s;
  s.type = engine::EngineType::Server;
  s.serverConfigurationFile = gFolder + "/zaltor.scf";
  s.mainAddress = s.adminAddress = "127.0.0.1";
  s.serverEncryptionPassword = kEncryption;
  gServer = std::make_unique<engine::Engine>();
  gServer->setSettings(s);
  gServer->activate();
  auto& config = gServer->serverConfiguration();
  config.addUser(kUser, kPassword, "", true, 100);
  config.addDatabase("zaltor", "", gFolder);
  config.setRights("zaltor", kUser, engine::kAllRights);

  gLocal = std::make_unique<engine::LocalSession>("sesLocalBench", gFolder);
  gLocal->activate();
  gLocal->attachDatabase("zaltor", gFolder);
  gLocal->execute("zaltor", "CREATE TABLE tab_b (id INTEGER PRIMARY KEY, nome VARCHAR(40), valor FLOAT)");
  gLocal->execute("zaltor",
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                  "INSERT INTO tab_b SELECT i, 'linha ' || i, i * 1.5 FROM n");

  engine::RemoteSettings r;
  r.sessionName = "sesRemotaBench";
  r.host = "127.0.0.1";
  r.port = engine::server::listeningPorts(*gServer)->main;
  r.encryptionPassword = kEncryption;
  r.user = kUser;
  r.password = kPassword;
  r.timeoutSeconds = 5;
  gRemote = engine::createRemoteSession(r);
  gRemote->activate();
}

void finish() {
  gRemote.reset();
  gLocal.reset();
  gServer.reset();
  engine::server::uninstall();
  std::filesystem::remove_all(gFolder);
}

void runQuery(benchmark::State& state, engine::Session& session) {
  for (auto _ : state) {
    engine::ResultSet rs = session.execute("zaltor", kQuery);
    if (rs.rows.size() != 1) state.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(rs);
  }
}

void BM_RemoteOneRowQuery(benchmark::State& state) { runQuery(state, *gRemote); }
void BM_LocalOneRowQuery(benchmark::State& state) { runQuery(state, *gLocal); }

BENCHMARK(BM_RemoteOneRowQuery)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LocalOneRowQuery)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  InstalarColaboradoresSistema();
  // Arguments first: --help ends the program there, before the server's threads exist.
  benchmark::Initialize(&argc, argv);
  prepare();
  RatioReporter reporter;
  reporter.compareInterleaved("BM_RemoteOneRowQuery", "BM_LocalOneRowQuery", 3.0);
  finish();
  benchmark::Shutdown();
  return 0;
}
