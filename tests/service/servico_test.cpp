// The watchdog: its watch loop on a fake clock against a real socket where the main program's
// window would listen, the built program ending on SIGTERM in mid-pause, and registering and
// removing the user unit through a recording systemctl found first on PATH.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/subprocess.h"
#include "service/unidade_servico.h"
#include "service/untService.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string programDir() { return std::string(std::getenv("ZALTOR_PROGRAM_DIR")) + "/"; }

// A listening socket at path for as long as it lives: the main program's window is there.
class SocketOuvindo {
 public:
  explicit SocketOuvindo(const std::string& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(fd_, 4), 0);
  }
  ~SocketOuvindo() { ::close(fd_); }

 private:
  int fd_ = -1;
};

// Time moves only when the loop pauses; the run ends once `fim` has passed.
struct RelogioFalso {
  std::chrono::seconds agora{0};
  std::chrono::seconds fim{0};
  bool operator()(std::chrono::seconds d) {
    if (agora + d > fim) return false;
    agora += d;
    return true;
  }
};

class EnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* n : {"XDG_RUNTIME_DIR", "PROGRAMFILES", "XDG_CONFIG_HOME", "HOME", "PATH", "TMPDIR"}) {
      const char* v = std::getenv(n);
      antes.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
    }
    setenv("XDG_RUNTIME_DIR", dir.file("run").c_str(), 1);
    setenv("PROGRAMFILES", dir.file("programas").c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    setenv("HOME", dir.file("home").c_str(), 1);
    fs::create_directories(dir.file("run"));
  }
  void TearDown() override {
    for (const auto& [n, v] : antes)
      if (v)
        setenv(n.c_str(), v->c_str(), 1);
      else
        unsetenv(n.c_str());
  }
  TempDir dir;
  std::vector<std::pair<std::string, std::optional<std::string>>> antes;
};

}  // namespace

TEST_F(EnvTest, WatchLoopStartsTheProgramOnlyWhenItsWindowIsGone) {
  EXPECT_EQ(SocketJanelaPrincipal(), dir.file("run") + "/TfrmZaltorQZ");
  EXPECT_EQ(ProgramaVigiado(), dir.file("programas") + "/Zaltor/Zaltor");

  struct Caso {
    const char* what;
    bool janela;
    int fimSegundos;
    std::vector<int> inicios;  // clock readings at each start
  };
  const std::vector<Caso> casos = {
      {"window there: never started", true, 600, {}},
      {"window gone: started 60 s after the turn begins, again every minute", false, 185, {60, 120, 180}},
      {"stopped during the second pause: no start follows", false, 59, {}},
      {"stopped during the first pause", false, 29, {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.what);
    std::optional<SocketOuvindo> janela;
    if (c.janela) janela.emplace(SocketJanelaPrincipal());
    RelogioFalso relogio;
    relogio.fim = std::chrono::seconds(c.fimSegundos);
    std::vector<int> inicios;
    TserZaltorQZ servico;
    servico.IniciarPrograma = [&] { inicios.push_back(static_cast<int>(relogio.agora.count())); };
    bool iniciado = false;
    servico.ServiceStart(iniciado);
    EXPECT_TRUE(iniciado);
    servico.ServiceExecute(std::ref(relogio));
    EXPECT_EQ(inicios, c.inicios);
    janela.reset();
    fs::remove(SocketJanelaPrincipal());
  }
  // A socket file nobody listens on any more is no window.
  { SocketOuvindo morto(SocketJanelaPrincipal()); }
  EXPECT_FALSE(JanelaPrincipalPresente(SocketJanelaPrincipal()));
}

TEST_F(EnvTest, TheBuiltServiceEndsWithinASecondOfSigterm) {
  const std::string programa = programDir() + "Service";
  char* argv[] = {const_cast<char*>(programa.c_str()), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, programa.c_str(), nullptr, nullptr, argv, environ), 0);
  std::this_thread::sleep_for(300ms);  // in its first half-minute pause by now
  const auto inicio = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  int status = 0;
  pid_t fim = 0;
  while ((fim = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() - inicio < 5s)
    std::this_thread::sleep_for(10ms);
  const auto levou = std::chrono::steady_clock::now() - inicio;
  if (fim == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  ASSERT_EQ(fim, pid);
  EXPECT_LT(levou, 1s);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(fs::exists(dir.file("programas") + "/Zaltor/iniciado"));
}

TEST_F(EnvTest, InstallAndUninstallWriteTheUserUnitThroughSystemctl) {
  // A systemctl that records its arguments and fails when told to.
  fs::create_directories(dir.file("bin"));
  const std::string registro = dir.file("systemctl.log");
  writeFileBytes(dir.file("bin/systemctl"), "#!/bin/sh\necho \"$*\" >> '" + registro + "'\n[ -e '" +
                                                dir.file("falhar") + "' ] && exit 3\nexit 0\n");
  fs::permissions(dir.file("bin/systemctl"), fs::perms(0755));
  setenv("PATH", (dir.file("bin") + ":" + std::string(antes[4].second.value_or("/usr/bin:/bin"))).c_str(), 1);
  const std::string programa = programDir() + "Service";
  const std::string unidade = dir.file("config") + "/systemd/user/serZaltorQZ.service";

  auto r = os::runCommand({programa, "-Silent", "-Install"}, 30s);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, "");
  std::string golden =
      readFileBytes(std::string(std::getenv("ZALTOR_SOURCE_DIR")) + "/tests/service/serZaltorQZ.service");
  golden.replace(golden.find("@PROGRAMA@"), 10, fs::canonical(programa).string());
  EXPECT_EQ(readFileBytes(unidade), golden);
  EXPECT_EQ(readFileBytes(registro), "--user daemon-reload\n--user enable serZaltorQZ.service\n");

  r = os::runCommand({programa, "-Uninstall"}, 30s);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, "Serviço serZaltorQZ removido com sucesso.\n");
  EXPECT_FALSE(fs::exists(unidade));
  EXPECT_EQ(readFileBytes(registro),
            "--user daemon-reload\n--user enable serZaltorQZ.service\n--user disable serZaltorQZ.service\n"
            "--user daemon-reload\n");

  // A service manager that refuses: the program says so with its exit code.
  writeFileBytes(dir.file("falhar"), "");
  EXPECT_EQ(os::runCommand({programa, "-Silent", "-Install"}, 30s).exitCode, 1);
  // Nothing left under the real home or configuration folders of the user running the tests.
  EXPECT_FALSE(fs::exists(dir.file("home")));
}

// The program is started with the display of the user's session, as the user manager has it.
TEST_F(EnvTest, TheProgramGetsTheSessionDisplay) {
  fs::create_directories(dir.file("bin"));
  writeFileBytes(dir.file("bin/systemctl"),
                 "#!/bin/sh\n[ \"$*\" = \"--user show-environment\" ] || exit 1\n"
                 "printf 'HOME=/x\\nDISPLAY=:7\\nWAYLAND_DISPLAY=wayland-3\\nOUTRA=1\\n'\n");
  fs::permissions(dir.file("bin/systemctl"), fs::perms(0755));
  setenv("PATH", (dir.file("bin") + ":" + std::string(antes[4].second.value_or("/usr/bin:/bin"))).c_str(), 1);
  fs::create_directories(dir.file("programas/Zaltor"));
  const std::string marca = dir.file("exibicao");
  writeFileBytes(dir.file("programas/Zaltor/Zaltor"),
                 "#!/bin/sh\necho \"$DISPLAY $WAYLAND_DISPLAY ${OUTRA:-nada}\" > '" + marca + ".tmp'\nmv '" + marca +
                     ".tmp' '" + marca + "'\n");
  fs::permissions(dir.file("programas/Zaltor/Zaltor"), fs::perms(0755));
  const char* display = std::getenv("DISPLAY");
  const std::optional<std::string> displayAntes = display ? std::optional<std::string>(display) : std::nullopt;

  TserZaltorQZ servico;
  servico.IniciarPrograma();
  for (int i = 0; i < 200 && !fs::exists(marca); ++i) std::this_thread::sleep_for(25ms);
  EXPECT_EQ(fs::exists(marca) ? readFileBytes(marca) : "", ":7 wayland-3 nada\n");
  if (displayAntes)
    setenv("DISPLAY", displayAntes->c_str(), 1);
  else
    unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
}

TEST(UnidadeServico, ExecStartQuotesThePath) {
  EXPECT_EQ(ArgumentoSystemd("/opt/Zaltor/Service"), "\"/opt/Zaltor/Service\"");
  EXPECT_EQ(ArgumentoSystemd("/a b/50%/$x/\"q\"\\"), "\"/a b/50%%/$$x/\\\"q\\\"\\\\\"");
}
