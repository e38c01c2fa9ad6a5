/*
 * Brings the watchdog service in line with gloUsarServico by running its program to install or
 * remove it and by polling the service manager until the state settles. AnteciparEstadoServico may
 * start the first state query early; ConfigurarServico takes that result if it is still fresh and
 * otherwise asks again. The two share one slot guarded by a mutex. The administrator check at the
 * end is independent and relies on the process's user and groups.
 */
#include "foundation/untServiceManeger.h"

#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>

#include "foundation/segundo_plano.h"
#include "foundation/texto.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/os/program_path.h"
#include "platform/os/service_manager.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// How often and how long the service is waited for.
constexpr auto kPoll = 1000ms;
// These count rounds of kPoll, yet the log texts print them as seconds. That holds only while
// kPoll is one second, so change them together.
constexpr int kStartRounds = 30;
constexpr int kStopRounds = 60;

bool isThisComputer(const std::string& machine) {
  if (machine.empty() || machine == ".") return true;
  const std::string name = NomeComputadorOuVazio();
  // An unknown computer name counts as no match, so a named machine is then treated as another
  // computer.
  return !name.empty() && IgualSemCaixa(machine, name);
}

std::string programFolder() {
  const std::string folder = os::ProgramFolder();
  return folder.empty() ? std::string(".") : folder;
}

void logWait(const std::string& text) { SalvarLog("ConfigurarServico", gloArquivoLog, text); }

// The state read ahead by AnteciparEstadoServico.
struct EstadoAntecipado {
  std::future<int> estado;
  // Kept to check that the state was read through the manager now in use, since the collaborator
  // may have been replaced in between.
  os::ServiceManager* manager = nullptr;
  std::chrono::steady_clock::time_point inicio;
};
std::mutex gAntecipadoMutex;
EstadoAntecipado gAntecipado;

// The state ConfigurarServico starts from: the one read ahead when it stands for now, else the
// state read at once.
int estadoInicial(os::ServiceManager& manager) {
  EstadoAntecipado antecipado;
  {
    // Taking the result out of the slot means it serves one call at most. The wait for it happens
    // after the lock is released, so AnteciparEstadoServico is not blocked meanwhile.
    std::lock_guard lock(gAntecipadoMutex);
    antecipado = std::move(gAntecipado);
    gAntecipado = {};
  }
  if (antecipado.estado.valid()) {
    // The wait happens even if the result is then discarded. Age is counted from the start of the
    // read, so a query that took 12 seconds is already too old.
    const int estado = antecipado.estado.get();
    if (antecipado.manager == &manager && std::chrono::steady_clock::now() - antecipado.inicio < 10s) return estado;
  }
  return EstadoServico("", kNomeServico);
}

}  // namespace

int EstadoServico(const std::string& Maquina, const std::string& Servico) {
  if (!isThisComputer(Maquina)) return -1;
  return colaboradores::GerenciadorServicos->state(Servico);
}

void ConfigurarServico(const std::string& Diretorio) {
  auto& manager = *colaboradores::GerenciadorServicos;
  const std::string program = (fs::path(Diretorio.empty() ? programFolder() : Diretorio) / kProgramaServico).string();
  int state = estadoInicial(manager);

  if (gloUsarServico && state == -1) {
    manager.runServiceProgram(program, {"-Silent", "-Install"});
    // Until the program has registered the service its state stays -1 and nothing is started here;
    // a registered service is then started at the user's next login.
    state = EstadoServico("", kNomeServico);
    int rounds = 0;
    // Start pending (2) is accepted as well as running (4), so this doesn't wait for the start to
    // complete. The request is repeated each round: 30 requests and pauses, then the log line on
    // round 31.
    while (state >= 0 && state != 4 && state != 2) {
      if (++rounds > kStartRounds) {
        logWait("O serviço " + kNomeServico + " não iniciou em " + std::to_string(kStartRounds) + " segundos.");
        break;
      }
      manager.start(kNomeServico);
      // The start request returns at once; give the service manager time before looking again.
      manager.pause(kPoll);
      state = EstadoServico("", kNomeServico);
    }
  } else if (!gloUsarServico && state != -1) {
    manager.stop(kNomeServico);
    int rounds = 0;
    // The state may also become -1 while waiting, which counts as stopped because nothing is left
    // to stop.
    while (state != 1 && state != -1) {
      if (++rounds > kStopRounds) {
        logWait("O serviço " + kNomeServico + " não parou em " + std::to_string(kStopRounds) + " segundos.");
        break;
      }
      manager.pause(kPoll);
      state = EstadoServico("", kNomeServico);
    }
    // Runs after a timed-out wait too, so a service that is slow to stop doesn't keep its
    // registration.
    manager.runServiceProgram(program, {"-Silent", "-Uninstall"});
  }
}

void AnteciparEstadoServico() {
  os::ServiceManager* manager = &*colaboradores::GerenciadorServicos;
  // The task holds a bare pointer, so the manager must outlive the read.
  EstadoAntecipado novo{IniciarEmSegundoPlano([manager] { return manager->state(kNomeServico); }), manager,
                        std::chrono::steady_clock::now()};
  if (!novo.estado.valid()) return;  // the program is ending
  // Declared outside the locked block so that the replaced read is destroyed after the mutex is
  // released.
  EstadoAntecipado anterior;
  {
    std::lock_guard lock(gAntecipadoMutex);
    anterior = std::move(gAntecipado);
    gAntecipado = std::move(novo);
  }
}

bool AdministradorPorGrupos(unsigned Usuario, const std::vector<std::string>& Grupos) {
  if (Usuario == 0) return true;
  for (const auto& g : Grupos)
    if (g == "sudo" || g == "wheel" || g == "admin") return true;
  return false;
}

bool UsuarioAdministrador() {
  // The first getgroups call only counts. The extra element keeps the vector from being empty, and
  // the next call passes the size without it.
  std::vector<gid_t> ids(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)) + 1);
  const int n = ::getgroups(static_cast<int>(ids.size() - 1), ids.data());
  ids.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  // POSIX lets getgroups leave out the effective group, so it is added here; a duplicate does no
  // harm to the name search. If the list can't be read, this group alone is judged.
  ids.push_back(::getegid());
  std::vector<std::string> names;
  // getgrgid reuses its storage, so each name is copied before the next call. Groups without an
  // entry are skipped.
  for (gid_t id : ids)
    if (const group* g = ::getgrgid(id)) names.emplace_back(g->gr_name);
  return AdministradorPorGrupos(::geteuid(), names);
}
