// A one-row query through a remote session (TLS over loopback to a server in this process)
// against the same query on a local session of the same database, in one run. A few slow queries
// set the mean: every query is timed on its own as well, and the median and the 90th percentile of
// each round are compared beside the mean. The processor time a query takes (both ends of the
// connection run in this process) shows what waiting for the answer costs the rest of the machine.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

// The time of every query of a benchmark's last run, in microseconds, by benchmark.
std::map<std::string, std::vector<double>> gSamples;

double processorSeconds() {
  rusage use{};
  ::getrusage(RUSAGE_SELF, &use);
  return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

void runQuery(benchmark::State& state, engine::Session& session, const std::string& name) {
  std::vector<double>& samples = gSamples[name];
  samples.clear();
  samples.reserve(state.max_iterations);
  const double processor = processorSeconds();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    engine::ResultSet rs = session.execute("zaltor", kQuery);
    samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    if (rs.rows.size() != 1) state.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(rs);
  }
  state.counters["cpu_us"] =
      benchmark::Counter((processorSeconds() - processor) * 1e6 / double(std::max<std::size_t>(samples.size(), 1)));
  state.counters["median_us"] = RatioReporter::Percentile(samples, 50);
  state.counters["p90_us"] = RatioReporter::Percentile(samples, 90);
}

void BM_RemoteOneRowQuery(benchmark::State& state) { runQuery(state, *gRemote, "BM_RemoteOneRowQuery"); }
void BM_LocalOneRowQuery(benchmark::State& state) { runQuery(state, *gLocal, "BM_LocalOneRowQuery"); }

BENCHMARK(BM_RemoteOneRowQuery)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LocalOneRowQuery)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  InstalarColaboradoresSistema();
  // Arguments first: --help ends the program there, before the server's threads exist.
  benchmark::Initialize(&argc, argv);
  prepare();
  RatioReporter reporter;
  const std::string remote = "BM_RemoteOneRowQuery", local = "BM_LocalOneRowQuery";
  std::vector<double> means, medians, p90s;
  for (int i = 0; i < RatioReporter::RoundsFromEnvironment(); ++i) {
    const double a = reporter.run(remote), b = reporter.run(local);
    if (a <= 0 || b <= 0) continue;
    means.push_back(a / b);
    medians.push_back(RatioReporter::Percentile(gSamples[remote], 50) / RatioReporter::Percentile(gSamples[local], 50));
    p90s.push_back(RatioReporter::Percentile(gSamples[remote], 90) / RatioReporter::Percentile(gSamples[local], 90));
  }
  RatioReporter::printMedian(remote + "(mean)", local + "(mean)", 3.0, means);
  RatioReporter::printMedian(remote + "(median)", local + "(median)", 3.0, medians);
  std::printf("90th percentile of the queries, remote over local: %.2f (median of %zu rounds, %.2f to %.2f)\n",
              RatioReporter::Percentile(p90s, 50), p90s.size(), p90s.empty() ? 0 : *std::min_element(p90s.begin(), p90s.end()),
              p90s.empty() ? 0 : *std::max_element(p90s.begin(), p90s.end()));
  finish();
  benchmark::Shutdown();
  return 0;
}
