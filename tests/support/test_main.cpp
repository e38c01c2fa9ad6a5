// Test entry point shared by every test executable: the user's folders moved into a private
// sandbox, one QApplication (offscreen unless the environment says otherwise) so widget tests can
// run, then GoogleTest.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// Points the home folder and every XDG folder of this process (and of the programs it starts) at
// a fresh private folder, so no test can write into the real user's or the system's folders: the
// autostart entries (first folder of XDG_CONFIG_DIRS), ~/.config and the like. Without a runtime
// folder or session bus of the real user, `systemctl --user` reaches no real user unit either.
class Sandbox {
 public:
  Sandbox() {
    std::string base = (std::filesystem::temp_directory_path() / "zaltor-test-home-XXXXXX").string();
    if (::mkdtemp(base.data()) == nullptr) return;
    path_ = base;
    const auto folder = [&](const char* name, const char* variable) {
      const std::string p = path_ + "/" + name;
      std::filesystem::create_directories(p);
      ::chmod(p.c_str(), 0700);
      setenv(variable, p.c_str(), 1);
    };
    folder("home", "HOME");
    folder("config", "XDG_CONFIG_HOME");
    folder("xdg", "XDG_CONFIG_DIRS");
    std::filesystem::create_directories(path_ + "/xdg/autostart");
    folder("data", "XDG_DATA_HOME");
    folder("cache", "XDG_CACHE_HOME");
    folder("state", "XDG_STATE_HOME");
    folder("run", "XDG_RUNTIME_DIR");
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path_ + "/run/bus").c_str(), 1);
  }
  ~Sandbox() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  bool ready() const { return !path_.empty(); }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

 private:
  std::string path_;
};

}  // namespace

#include "foundation/colaboradores_sistema.h"
#include "foundation/segundo_plano.h"
#include "foundation/ui/fundo_progresso.h"
#include "foundation/ui/instalar_janelas.h"
#include "foundation/ui/janela_dialogo.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("ZALTOR_PROGRAM_DIR", ZALTOR_PROGRAM_DIR_DEFAULT, 0);
  setenv("ZALTOR_SOURCE_DIR", ZALTOR_SOURCE_DIR_DEFAULT, 0);
  const Sandbox sandbox;
  if (!sandbox.ready()) {
    std::fprintf(stderr, "could not create the private folder for the user's folders\n");
    return 1;
  }
  int result = 0;
  {
    QApplication app(argc, argv);
    // The program's own collaborators, as its wiring installs them; a test puts its fakes in
    // their place (tests/support) while it runs.
    InstalarColaboradoresSistema();
    InstalarJanelaDialogo();
    InstalarFundoProgresso();
    InstalarJanelas();
    ::testing::InitGoogleTest(&argc, argv);
    result = RUN_ALL_TESTS();
    // What the tests started in the background ends here, as at the program's end.
    EncerrarSegundoPlano();
  }
  return result;
}
