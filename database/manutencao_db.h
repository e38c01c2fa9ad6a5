#pragma once
// Upkeep of the station's database without an administrator: verifying and optimising the
// database folder, repairs chosen by the engine's error number, whether the scan server's
// database answers, and the operator's retry question when a client station lost its server.
#include <functional>
#include <optional>
#include <string>

#include "foundation/colaborador.h"
#include "foundation/rotinas.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/server/engine_server.h"

class QObject;

// Verifies and optimises every table file of Diretorio (a copy of each database goes into
// Diretorio + "BackUp/" first) and deletes foreign files; the engine's own side files (-wal,
// -shm, -journal) stay. Resultado: "True" or the first problem.
void OrganizarDB(QObject* Owner, const std::string& DatabaseName, const std::string& SessionName,
                 const std::string& Diretorio, const std::string& ArquivoLog, std::string& Resultado);

// A repair step chosen by the error's number. Only in the process whose engine raised the error:
// a station working through a remote session never repairs its own files for the server's error.
// A repair that fails raises its exception to the caller.
void AutoCorrecaoDB(const engine::EngineError& E);

// "True" when the database of the station Servidor answers (its presence row in tab_reserva);
// otherwise "False" or the failure's message. Never raises.
void ConsultarDisponibilidadeDB(QObject* Owner, const std::string& Servidor, const std::string& ArquivoLog,
                                const std::string& Chave, std::string& Resultado);

// The session a client station opens on its scan server's database: "sesClient_" + its computer name.
std::string NomeSessaoCliente(const std::string& Computador);

// On the station that serves the database: whether the client station Computador holds a session
// on it now (one that left, was cut off or went silent for too long does not). True for this
// station itself, and when this process serves no network, which cannot tell.
bool EstacaoConectadaDB(const std::string& Computador);

// On a client station that may ask: probes the server and, while it does not answer, asks the
// operator to try again (any other answer gives the notice ServidorPerdidoDB and ends the
// program). 1 when it re-activated the remote session, 0 otherwise.
int ReconectarServidorDB();

// The notice that the scan server is lost for good: the operator gave up on it and the program
// ends right after. The program subscribes at install time (the Qt side takes its tray icon away);
// a notice nobody subscribed to is logged like an empty routine (foundation/rotinas.h).
Rotina<void()>& ServidorPerdidoDB();

// Whether ReconectarServidorDB re-activated the remote session since the last call (also where
// its caller did not look, such as a statement's own retry); the mark is cleared. The wizard's
// connection check uses it, and whatever discards the unfinished package anyway clears it.
bool SessaoRestabelecidaDB();

// Installs the engine's network side: a server engine listens for its clients, a client station
// reaches its server, and the server's refusals go to the log. The program calls it once, before
// InicializaDB.
void InstalarRedeDB();

// The database server's options: its refusals go to the log, and the installation may lower or
// raise the connection caps in zaltor.conf ([banco] max_conexoes, max_logins_pendentes). Ler
// answers a setting (LerConfiguracao in the program).
engine::server::ServerOptions OpcoesServidorDB(
    const std::function<std::optional<std::string>(const std::string&, const std::string&)>& Ler);

// The upkeep as the data-access routines of untBancoDadosDBISAM.h reach it: the schema run has
// the folder organised, a failed statement is repaired, a lost server is asked for again. The
// program installs the station's own routines above (InstalarManutencaoDB).
class ManutencaoDB {
 public:
  virtual ~ManutencaoDB() = default;
  virtual void Organizar(QObject* Owner, const std::string& DatabaseName, const std::string& SessionName,
                         const std::string& Diretorio, const std::string& ArquivoLog, std::string& Resultado) = 0;
  virtual void AutoCorrecao(const engine::EngineError& E) = 0;
  virtual int ReconectarServidor() = 0;
};

// OrganizarDB, AutoCorrecaoDB and ReconectarServidorDB.
class ManutencaoDBEstacao final : public ManutencaoDB {
 public:
  void Organizar(QObject* Owner, const std::string& DatabaseName, const std::string& SessionName,
                 const std::string& Diretorio, const std::string& ArquivoLog, std::string& Resultado) override;
  void AutoCorrecao(const engine::EngineError& E) override;
  int ReconectarServidor() override;
};

namespace colaboradores {
inline Colaborador<::ManutencaoDB> ManutencaoDB{"ManutencaoDB"};
}  // namespace colaboradores

// Installs ManutencaoDBEstacao in colaboradores::ManutencaoDB.
void InstalarManutencaoDB();
