#include "foundation/untProcessos.h"

#include <signal.h>
#include <unistd.h>

#include <QString>
#include <filesystem>
#include <vector>

#include "platform/os/proc_table.h"
#include "platform/os/program_path.h"

namespace fs = std::filesystem;

namespace {

bool sameTextIgnoringCase(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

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
  fs::path wanted = fs::weakly_canonical(Executavel, ec);
  if (ec) wanted = fs::path(Executavel).lexically_normal();
  return wanted.string() == CaminhoPrograma;
}

bool ProcessoExiste(const std::string& Executavel, pid_t& Processo) {
  const auto matches = matchingProcesses(Executavel);
  if (matches.empty()) return false;
  Processo = matches.front().pid;
  return true;
}

bool FinalizarProcesso(const std::string& Executavel) {
  const pid_t self = ::getpid();
  const auto matches = matchingProcesses(Executavel);
  bool endsSelf = false;
  for (const auto& p : matches) endsSelf = endsSelf || p.pid == self;
  if (endsSelf && os::endThrows()) os::endThisProcess(0);

  bool ended = false;
  for (const auto& p : matches)
    if (p.pid != self && ::kill(p.pid, SIGKILL) == 0) ended = true;
  if (endsSelf) os::endThisProcess(0);
  return ended;
}

void FinalizarProgramaProprio() {
  const std::string programa = os::ProgramPath();
  if (!programa.empty()) FinalizarProcesso(programa);
  os::endThisProcess(0);
}
