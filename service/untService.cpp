/*
 * Keeps a program running by probing a Unix socket at intervals and launching the executable when
 * the probe finds no listener. The constructor binds the probe and the launch to two replaceable
 * function members, and ServiceExecute runs them between calls of the pause it is given.
 * DormirAteSinal is the pause that a stop signal cuts short; SIGTERM and SIGINT must already be
 * blocked when it is used, or they would take their default action instead of being waited for.
 */
#include "service/untService.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>

#include "platform/os/subprocess.h"

using namespace std::chrono_literals;

namespace {

// The display and session variables the program needs to show its window. A user service starts
// with the user manager's environment; the desktop session may have passed them to it later.
void AdotarVariaveisSessao() {
  // Without an answer from the manager, the environment stays as it is.
  const auto r = os::runCommand({"systemctl", "--user", "show-environment"}, 10s);
  if (r.exitCode != 0) return;
  std::istringstream linhas(r.output);
  std::string linha;
  while (std::getline(linhas, linha)) {
    // The first "=" ends the name, so a value may hold more of them:
    // DBUS_SESSION_BUS_ADDRESS=unix:path=/run/bus keeps "unix:path=/run/bus".
    const auto igual = linha.find('=');
    if (igual == std::string::npos) continue;
    const std::string nome = linha.substr(0, igual);
    if (nome == "DISPLAY" || nome == "WAYLAND_DISPLAY" || nome == "XAUTHORITY" || nome == "XDG_SESSION_TYPE" ||
        nome == "DBUS_SESSION_BUS_ADDRESS")
      ::setenv(nome.c_str(), linha.substr(igual + 1).c_str(), 1);
  }
}

}  // namespace

void TserZaltorQZ::LerVariavelAmbiente(const std::string& Nome, std::string& Valor) {
  const char* v = std::getenv(Nome.c_str());
  Valor = v ? v : "";
  if (Valor.empty() && Nome == "PROGRAMFILES") Valor = "/opt";
}

std::string SocketJanelaPrincipal() {
  std::string runtime;
  TserZaltorQZ::LerVariavelAmbiente("XDG_RUNTIME_DIR", runtime);
  if (!runtime.empty()) return (runtime.back() == '/' ? runtime : runtime + "/") + "TfrmZaltorQZ";
  std::string temp;
  TserZaltorQZ::LerVariavelAmbiente("TMPDIR", temp);
  if (temp.empty()) temp = "/tmp";
  while (temp.size() > 1 && temp.back() == '/') temp.pop_back();
  // The temporary folder may be shared between users, so the user id keeps their sockets apart:
  // /tmp/TfrmZaltorQZ-1000 for user 1000.
  return temp + "/TfrmZaltorQZ-" + std::to_string(::getuid());
}

bool JanelaPrincipalPresente(const std::string& Socket) {
  sockaddr_un endereco{};
  endereco.sun_family = AF_UNIX;
  // The path must fit with its closing null, which the copy below includes; a longer one counts as
  // no window.
  if (Socket.size() >= sizeof endereco.sun_path) return false;
  std::memcpy(endereco.sun_path, Socket.c_str(), Socket.size() + 1);
  // Non-blocking, so that a listener slow to accept cannot hold up the watch loop.
  const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  const int r = ::connect(s, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco);
  // A full backlog still means someone listens there.
  const bool presente = r == 0 || errno == EAGAIN || errno == EINPROGRESS;
  ::close(s);
  return presente;
}

std::string ProgramaVigiado() {
  std::string pasta;
  TserZaltorQZ::LerVariavelAmbiente("PROGRAMFILES", pasta);
  while (pasta.size() > 1 && pasta.back() == '/') pasta.pop_back();
  return pasta + "/Zaltor/Zaltor";
}

TserZaltorQZ::TserZaltorQZ()
    : JanelaPresente([] { return JanelaPrincipalPresente(SocketJanelaPrincipal()); }), IniciarPrograma([] {
        // The session variables are fetched anew before each start, since the desktop may have set
        // them after the service began.
        AdotarVariaveisSessao();
        os::startDetached({ProgramaVigiado()});  // a failed start is tried again next turn
      }) {}

void TserZaltorQZ::ServiceStart(bool& Started) {
  ::setpriority(PRIO_PROCESS, 0, 0);
  Started = true;
}

// The pause comes first, so nothing is checked in the first half minute. If the window disappears
// just after the check at 30 s, the check at 60 s misses it and the program starts at 90 s. A
// false from either pause ends the loop without a start.
void TserZaltorQZ::ServiceExecute(const Dormir& Pausa) {
  while (Pausa(30s)) {
    if (JanelaPresente()) continue;
    if (!Pausa(30s)) return;
    IniciarPrograma();
  }
}

bool DormirAteSinal(std::chrono::seconds Duracao) {
  sigset_t sinais;
  sigemptyset(&sinais);
  sigaddset(&sinais, SIGTERM);
  sigaddset(&sinais, SIGINT);
  // A fixed end on the steady clock: an interrupted wait resumes with only the time left, and
  // changes to the system clock don't matter.
  const auto fim = std::chrono::steady_clock::now() + Duracao;
  for (;;) {
    const auto falta = fim - std::chrono::steady_clock::now();
    if (falta <= 0s) return true;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(falta).count();
    // Whole seconds and the remainder: 29.5 s left gives 29 and 500000000.
    timespec espera{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    const int s = ::sigtimedwait(&sinais, nullptr, &espera);
    if (s == SIGTERM || s == SIGINT) return false;
    // EAGAIN (time ran out) and EINTR go round again, where falta decides whether the pause is
    // over.
    if (s < 0 && errno != EAGAIN && errno != EINTR) return true;
  }
}
