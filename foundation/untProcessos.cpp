/*
 * Selects processes from the system's process list by owner and program file, and reports or kills
 * them. ProcessoExiste and FinalizarProcesso share one filter, so they agree on what matches.
 * Ending this process is kept apart from killing the others and goes through
 * colaboradores::FimProcesso.
 */
#include "foundation/untProcessos.h"

#include <signal.h>
#include <unistd.h>

#include <QString>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/os/proc_table.h"
#include "platform/os/program_path.h"

namespace fs = std::filesystem;

namespace {

bool sameTextIgnoringCase(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// An empty name matches nothing, so a caller that doesn't know its program path can't end
// unrelated processes.
std::vector<os::ProcessEntry> matchingProcesses(const std::string& executable) {
  std::vector<os::ProcessEntry> out;
  if (executable.empty()) return out;
  const uid_t me = ::geteuid();
  for (auto& p : os::listProcesses())
    if (p.uid == me && ExecutavelCorresponde(executable, p.executable)) out.push_back(std::move(p));
  return out;
}

}  // namespace

bool ExecutavelCorresponde(const std::string& Executavel, const std::string& CaminhoPrograma) {
  if (Executavel.find('/') == std::string::npos)
    return sameTextIgnoringCase(Executavel, fs::path(CaminhoPrograma).filename().string());
  // Paths are compared as the file system does, letter case included: a folder named in another
  // case is another installation.
  std::error_code ec;
  // Resolves links and ".." in the part of the path that exists, so a linked folder still matches
  // the real program path. If that fails, the path is only tidied as text.
  fs::path wanted = fs::weakly_canonical(Executavel, ec);
  if (ec) wanted = fs::path(Executavel).lexically_normal();
  return wanted.string() == CaminhoPrograma;
}

bool ProcessoExiste(const std::string& Executavel, pid_t& Processo) {
  const auto matches = matchingProcesses(Executavel);
  if (matches.empty()) return false;
  // Processo is written only on a match; otherwise it keeps the caller's value.
  Processo = matches.front().pid;
  return true;
}

bool FinalizarProcesso(const std::string& Executavel) {
  const pid_t self = ::getpid();
  std::vector<pid_t> outros;
  bool endsSelf = false;
  for (const auto& p : matchingProcesses(Executavel)) {
    if (p.pid == self)
      endsSelf = true;
    else
      outros.push_back(p.pid);
  }
  // This process can't be killed inside the loop below, or the remaining ones would survive it;
  // the others are handed over instead. The loop runs when this process isn't among the matches,
  // or if the call returns.
  if (endsSelf) colaboradores::FimProcesso->endThisProcess(0, outros);

  bool ended = false;
  for (const pid_t pid : outros)
    if (::kill(pid, SIGKILL) == 0) ended = true;
  return ended;
}

void FinalizarProgramaProprio() {
  const std::string programa = os::ProgramPath();
  if (!programa.empty()) FinalizarProcesso(programa);
  // Reached when the program path is unknown or FinalizarProcesso came back, for instance because
  // this process was not in the list.
  colaboradores::FimProcesso->endThisProcess(0, {});
  std::abort();  // an end that came back
}
