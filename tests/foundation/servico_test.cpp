// The watchdog service brought in line with the station's choice, through the fake service manager.
#include <gtest/gtest.h>

#include <thread>

#include "foundation/untFuncoesWindows.h"
#include "foundation/untSalvarLogTxt.h"
#include "foundation/untServiceManeger.h"
#include "foundation/windows1252.h"
#include "tests/support/os/fake_service_manager.h"
#include "tests/support/substituto.h"
#include "tests/support/temp_dir.h"

using os::FakeServiceManager;

namespace {

// Runs ConfigurarServico against a fake manager whose calls, states and pauses the tests read
// back, with the log in a temporary folder. Tests that do not set gloUsarServico expect it to be
// false, as TearDown leaves it.
class Servico : public ::testing::Test {
 protected:
  void SetUp() override {
    gloArquivoLog = dir.file("zaltor.log");
  }
  void TearDown() override {
    gloUsarServico = false;
    gloArquivoLog.clear();
  }
  // The calls that change something, without the state questions and pauses.
  std::vector<std::string> commands() const {
    std::vector<std::string> out;
    for (const auto& c : fake.calls)
      if (c.rfind("state ", 0) != 0 && c.rfind("pause ", 0) != 0) out.push_back(c);
    return out;
  }
  // A log that cannot be read counts as empty text, so a missing line shows up as a failed
  // expectation rather than an exception.
  std::string log() const {
    try {
      return windows1252ToUtf8(readFileBytes(gloArquivoLog));
    } catch (const std::exception&) {
      return {};
    }
  }

  TempDir dir;
  FakeServiceManager fake;
  // Declared after fake, so it is built once the fake exists and destroyed before it.
  Substituto<os::ServiceManager> fakeInstalado_{colaboradores::GerenciadorServicos, fake};
  const std::string program = "/opt/Zaltor/Service";
};

}  // namespace

TEST_F(Servico, StateOfThisComputerOnlyAndOfMissingServices) {
  fake.setState("serZaltorQZ", 4);
  std::string computer;
  ObterNomeComputador(computer);
  EXPECT_EQ(EstadoServico("", "serZaltorQZ"), 4);
  EXPECT_EQ(EstadoServico(computer, "serZaltorQZ"), 4);
  // Another computer's name gets the same -1 as a service that does not exist, even though
  // serZaltorQZ is at 4 here.
  EXPECT_EQ(EstadoServico("OUTRA-MAQUINA", "serZaltorQZ"), -1);
  EXPECT_EQ(EstadoServico("", "naoExiste"), -1);
}

TEST_F(Servico, UsedAndNotInstalledInstallsThenStartsUntilPending) {
  gloUsarServico = true;
  // State 2 is enough to end the wait: one start is sent and the call returns without waiting for
  // 4. The folder's closing slash must not be doubled in the program path.
  fake.pausesToStart = 2;
  ConfigurarServico("/opt/Zaltor/");
  EXPECT_EQ(commands(), (std::vector<std::string>{"run " + program + " -Silent -Install", "start serZaltorQZ"}));
  EXPECT_EQ(fake.state("serZaltorQZ"), 2);
}

TEST_F(Servico, InstallerNotYetRegisteredSendsNoStart) {
  gloUsarServico = true;
  fake.programRegisters = false;
  ConfigurarServico("/opt/Zaltor");
  EXPECT_EQ(commands(), std::vector<std::string>{"run " + program + " -Silent -Install"});
}

TEST_F(Servico, AServiceThatNeverStartsIsGivenUpWithALogLine) {
  gloUsarServico = true;
  fake.onPause = [](FakeServiceManager& f) { f.setState("serZaltorQZ", 1); };  // falls back at once
  ConfigurarServico("/opt/Zaltor");
  // With the state back at 1 after each pause, every round sends a new start: 30 rounds of one
  // second give 30 starts and 30 seconds.
  EXPECT_EQ(fake.count("start serZaltorQZ"), 30);
  EXPECT_EQ(fake.totalPaused(), std::chrono::seconds(30));
  EXPECT_NE(log().find("CONFIGURARSERVICO=> O serviço serZaltorQZ não iniciou em 30 segundos."), std::string::npos)
      << log();
}

TEST_F(Servico, UsedAndInstalledOrUnusedAndMissingChangeNothing) {
  gloUsarServico = true;
  // Installed but at 1 still counts as in line: no start is sent to a service that was already
  // there.
  fake.setState("serZaltorQZ", 1);
  ConfigurarServico("/opt/Zaltor");
  EXPECT_TRUE(commands().empty());

  gloUsarServico = false;
  fake.remove("serZaltorQZ");
  ConfigurarServico("/opt/Zaltor");
  EXPECT_TRUE(commands().empty());
}

TEST_F(Servico, ConfigurationStartsFromTheStateReadAheadThroughTheSameManager) {
  // Read ahead, then the service went away: the configuration acts on what was read ahead (it
  // stands for the moment the initialisation began) and asks the manager nothing more.
  gloUsarServico = false;
  fake.setState("serZaltorQZ", 4);
  AnteciparEstadoServico();
  while (fake.count("state serZaltorQZ") == 0) std::this_thread::yield();
  // The removal has to follow the recorded question; done earlier, the state read ahead could be
  // -1 and nothing would be stopped or uninstalled.
  fake.remove("serZaltorQZ");
  ConfigurarServico("/opt/Zaltor");
  EXPECT_EQ(commands(), (std::vector<std::string>{"stop serZaltorQZ", "run " + program + " -Silent -Uninstall"}));
  EXPECT_EQ(fake.calls.front(), "state serZaltorQZ");
  EXPECT_EQ(fake.count("state serZaltorQZ"), 2);  // the state read ahead, then once after the pause

  // A state read through another manager (a test that swapped it) is not taken: the new manager
  // is asked.
  FakeServiceManager outro;
  outro.setState("serZaltorQZ", 1);
  AnteciparEstadoServico();
  const Substituto<os::ServiceManager> outroInstalado(colaboradores::GerenciadorServicos, outro);
  gloUsarServico = true;
  ConfigurarServico("/opt/Zaltor");
  // The first fake's service is gone by now, so taking its state would have sent an install to
  // outro; outro's own 1 changes nothing.
  EXPECT_EQ(outro.calls, (std::vector<std::string>{"state serZaltorQZ"}));
}

TEST_F(Servico, UnusedStopsOnceWaitsUntilStoppedThenUninstalls) {
  fake.setState("serZaltorQZ", 4);
  fake.pausesToStop = 3;
  ConfigurarServico("/opt/Zaltor");
  EXPECT_EQ(commands(), (std::vector<std::string>{"stop serZaltorQZ", "run " + program + " -Silent -Uninstall"}));
  EXPECT_EQ(fake.totalPaused(), std::chrono::seconds(3));
  EXPECT_EQ(fake.state("serZaltorQZ"), -1);
}

TEST_F(Servico, ServiceRemovedByAnotherToolEndsTheStopWait) {
  fake.setState("serZaltorQZ", 4);
  // With -1 the fake does not reach the stopped state by itself, so the removal after two seconds
  // is what ends the wait before its 60-second limit.
  fake.pausesToStop = -1;
  fake.onPause = [](FakeServiceManager& f) {
    if (f.totalPaused() >= std::chrono::seconds(2)) f.remove("serZaltorQZ");
  };
  ConfigurarServico("/opt/Zaltor");
  EXPECT_EQ(fake.totalPaused(), std::chrono::seconds(2));
  EXPECT_EQ(commands().back(), "run " + program + " -Silent -Uninstall");
}

TEST_F(Servico, AServiceThatNeverStopsIsGivenUpAndStillUninstalled) {
  fake.setState("serZaltorQZ", 4);
  fake.pausesToStop = -1;
  ConfigurarServico("/opt/Zaltor");
  // Unlike the start, the stop is sent once and then only waited for; the uninstall runs even when
  // the limit is reached.
  EXPECT_EQ(fake.count("stop serZaltorQZ"), 1);
  EXPECT_EQ(fake.totalPaused(), std::chrono::seconds(60));
  EXPECT_EQ(commands().back(), "run " + program + " -Silent -Uninstall");
  EXPECT_NE(log().find("não parou em 60 segundos."), std::string::npos);
}

TEST_F(Servico, EmptyFolderMeansThisProgramsFolder) {
  gloUsarServico = true;
  // Without registration no start follows, leaving just the install command, whose program must
  // sit beside the running executable.
  fake.programRegisters = false;
  ConfigurarServico("");
  const auto self = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Service";
  EXPECT_EQ(commands(), std::vector<std::string>{"run " + self.string() + " -Silent -Install"});
}

TEST(UsuarioAdministrador, RootOrAnAdministratorsGroup) {
  EXPECT_TRUE(AdministradorPorGrupos(0, {}));
  EXPECT_TRUE(AdministradorPorGrupos(1000, {"users", "sudo"}));
  EXPECT_TRUE(AdministradorPorGrupos(1000, {"wheel"}));
  EXPECT_TRUE(AdministradorPorGrupos(1000, {"admin"}));
  // Group names are compared whole: sudoers contains sudo and adm begins admin, yet neither
  // counts.
  EXPECT_FALSE(AdministradorPorGrupos(1000, {"users", "sudoers", "adm"}));
  if (::geteuid() == 0) {
    EXPECT_TRUE(UsuarioAdministrador());
  }
}
