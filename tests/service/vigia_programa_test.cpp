// The built watchdog keeping the real program running on a copy of the demo installation, both as
// processes: the operator's program comes up to its login, the watchdog starts, the program dies,
// and the watchdog's own look for the window and its own start of the program bring a new one up.
// The watchdog looks every half minute and waits half a minute more before a start, so the waits
// here are long, and bounded. The station's database server listens on its fixed ports, so the run
// has a network of its own.
#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>
#include <chrono>
#include <string>
#include <vector>

#include "tests/support/instalacao_demo.h"
#include "tests/support/rede_privada.h"
#include "tests/support/temp_dir.h"

using namespace std::chrono_literals;

namespace {

const std::string kLogin = "Zaltor QZ - Autenticação";

// The programs of the installation that reached the login at the end of their start-up.
std::vector<pid_t> programasNoLogin(const InstalacaoDemo& demo) {
  std::vector<pid_t> r;
  for (const auto& j : demo.operador().janelas())
    if (j.titulo == kLogin) r.push_back(j.pid);
  return r;
}

}  // namespace

TEST(VigiaPrograma, TheBuiltServiceStartsTheProgramAgainOnceItsWindowIsGone) {
  RedePrivada rede;
  if (!rede.ativa()) GTEST_SKIP() << rede.motivo();
  TempDir dir;
  InstalacaoDemo demo(dir);
  ASSERT_TRUE(demo.iniciarServicoArquivo(
      readFileBytes(std::string(std::getenv("ZALTOR_SOURCE_DIR")) + "/demo/respostas-demo.txt")))
      << demo.erro();
  ASSERT_TRUE(demo.montar()) << demo.erro();

  // The operator's program, up to its login.
  ASSERT_TRUE(demo.iniciarPrograma());
  ASSERT_TRUE(EsperarAte(180s, [&] { return programasNoLogin(demo).size() == 1 && demo.janelaPresente(); }))
      << demo.log();
  const pid_t primeiro = programasNoLogin(demo)[0];

  // The watchdog from the installation's folder, as the user's service manager runs it.
  QProcess servico;
  servico.setStandardOutputFile(QString::fromStdString(dir.file("service.log")));
  servico.setStandardErrorFile(QString::fromStdString(dir.file("service.log")), QIODevice::Append);
  servico.start(QString::fromStdString(demo.programa() + "Service"), {});
  ASSERT_TRUE(servico.waitForStarted(30000));

  // The program dies, and with the last of its threads its window goes.
  ASSERT_EQ(::kill(primeiro, SIGKILL), 0);
  ASSERT_TRUE(EsperarAte(30s, [&] { return demo.processos("Zaltor").empty() && !demo.janelaPresente(); }));

  // Within two of the watchdog's half-minutes a new program is started and comes up to its login.
  const bool segundoNoLogin =
      EsperarAte(300s, [&] { return programasNoLogin(demo).size() == 2 && demo.janelaPresente(); });
  const bool servicoVivo = servico.state() == QProcess::Running;
  servico.terminate();
  const bool servicoTerminou = servico.waitForFinished(30000);
  if (!servicoTerminou) servico.kill();

  ASSERT_TRUE(segundoNoLogin) << "service:\n" << readFileBytes(dir.file("service.log")) << "log:\n" << demo.log();
  EXPECT_TRUE(servicoVivo);
  EXPECT_TRUE(servicoTerminou);
  EXPECT_EQ(servico.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(servico.exitCode(), 0);

  // One program runs, the one the watchdog started, from the installation's folder, with no
  // argument.
  const auto processos = demo.processos("Zaltor");
  ASSERT_EQ(processos.size(), 1u);
  EXPECT_NE(processos[0], primeiro);
  EXPECT_EQ(programasNoLogin(demo)[1], processos[0]);
  const auto iniciados = demo.operador().processos();
  ASSERT_EQ(iniciados.size(), 2u);
  EXPECT_EQ(iniciados[1].pid, processos[0]);
  EXPECT_EQ(iniciados[1].programa, demo.programa() + "Zaltor");
  EXPECT_TRUE(iniciados[1].argumentos.empty());
  // The start asked the user's service manager for the session's display first (here a systemctl
  // that finds none).
  EXPECT_NE(demo.chamadasSystemctl().find("--user show-environment"), std::string::npos);
}
