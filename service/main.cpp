// Service, the watchdog: "-Install" and "-Uninstall" (with "-Silent" for no message) register or
// remove it with the user's service manager; without a switch it runs as the service.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "foundation/texto.h"
#include "platform/os/program_path.h"
#include "service/unidade_servico.h"
#include "service/untService.h"

int main(int argc, char** argv) {
  // The stop request is waited for, never handled asynchronously: blocked before anything else.
  sigset_t sinais;
  sigemptyset(&sinais);
  sigaddset(&sinais, SIGTERM);
  sigaddset(&sinais, SIGINT);
  sigprocmask(SIG_BLOCK, &sinais, nullptr);

  bool instalar = false, desinstalar = false, silencioso = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = MinusculasAscii(argv[i]);
    if (!a.empty() && (a[0] == '-' || a[0] == '/')) a.erase(0, 1);
    if (a == "install") instalar = true;
    if (a == "uninstall") desinstalar = true;
    if (a == "silent") silencioso = true;
  }

  if (instalar || desinstalar) {
    std::string erro;
    const bool ok = instalar ? InstalarServico(os::ProgramPath(), erro) : DesinstalarServico(erro);
    if (!ok) {
      std::fprintf(stderr, "%s\n", erro.c_str());
      return 1;
    }
    if (!silencioso)
      std::printf("%s\n", instalar ? "Serviço serZaltorQZ instalado com sucesso."
                                   : "Serviço serZaltorQZ removido com sucesso.");
    return 0;
  }

  TserZaltorQZ serZaltorQZ;
  bool iniciado = false;
  serZaltorQZ.ServiceStart(iniciado);
  if (!iniciado) return 1;
  serZaltorQZ.ServiceExecute(DormirAteSinal);
  return 0;
}
