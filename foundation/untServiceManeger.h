#pragma once
// The watchdog service: its state, bringing it in line with the station's choice, and whether the
// desktop user may administer the station. The service manager is systemd's user instance behind
// os::ServiceManager, in colaboradores::GerenciadorServicos.
#include <string>
#include <vector>

#include "foundation/colaborador.h"
#include "platform/os/service_manager.h"

namespace colaboradores {
// The station's service manager (os::SystemdUserServiceManager in the program).
inline Colaborador<os::ServiceManager> GerenciadorServicos{"GerenciadorServicos"};
}  // namespace colaboradores

// The station uses the watchdog service.
inline bool gloUsarServico = false;

// The service's name and the file name of its program.
inline const std::string kNomeServico = "serZaltorQZ";
inline const std::string kProgramaServico = "Service";

// The state of the service (1 stopped, 2 start pending, 3 stop pending, 4 running, 5 continue
// pending, 6 pause pending, 7 paused), or -1 when it does not exist or cannot be asked. Maquina
// empty, "." or this computer's name means this computer; another computer cannot be asked (-1).
int EstadoServico(const std::string& Maquina, const std::string& Servico);

// Installs and starts, or stops and removes, the watchdog service as gloUsarServico says.
// Diretorio is the folder of the service program (empty: this program's folder). Waits are
// bounded: a service that neither starts nor stops in time gets a log line and the run goes on.
void ConfigurarServico(const std::string& Diretorio);
// Starts reading the service's state in the background (a child process reads it), for the
// ConfigurarServico that follows shortly: that call starts from this state, waiting for it while
// it is read, when it was started less than ten seconds before through the same service manager.
// Once the program's end has begun (EncerrarSegundoPlano) nothing is read.
void AnteciparEstadoServico();

// True when the user running the program administers the station: root, or a member of the
// group "sudo", "wheel" or "admin".
bool UsuarioAdministrador();
// The rule alone, for a user id and the names of the user's groups.
bool AdministradorPorGrupos(unsigned Usuario, const std::vector<std::string>& Grupos);
