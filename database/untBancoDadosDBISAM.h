#pragma once
// The only road from the system to its database: opening it in the station's role, statements
// with their literals enciphered, query results copied into "Memory" and deciphered there, and
// files kept in blob columns. Every routine reports through a result text ("True" or a message)
// and logs its own failures.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/CriptografarSQL.h"
#include "foundation/rotinas.h"
#include "foundation/thread_ui.h"
#include "platform/engine/database.h"
#include "platform/engine/engine.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/query.h"
#include "platform/engine/session.h"

class QObject;

// Objects of the module; Owner arguments are accepted for the callers' sake, the module owns them.
// InicializaDB sets up the engine already held here (one made with its own server configuration,
// say) and makes a plain one when there is none.
inline std::unique_ptr<engine::Engine> gloDBEngine;
inline std::unique_ptr<engine::Session> gloDBSession;
inline std::unique_ptr<engine::Database> gloDBDatabase;  // server stations only

// The shared queries, created by InicializaDB under these names.
inline std::unique_ptr<engine::Query> gloDBQuery, gloDBQuery1, gloDBQuery2, gloDBQuery3, gloDBQuery4, gloDBQuery5,
    gloDBQuery6, gloDBQuery7, gloDBQuery8, gloDBQuery9, gloDBQuery10, gloDBQueryTimerReserva;

// The database settings and the station's role in it; a test resets them with "globaisBancoDados = {};".
struct GlobaisBancoDados {
  std::string gloDiretorioDados;
  std::string gloDiretorioDB;          // gloDiretorioDados + "Data/"
  std::string gloSenhaCriptografiaDB;  // a setting of the installation
  std::string gloServidorDB;
  std::string gloUsuarioDB = "zaltor";
  std::string gloSenhaUsuarioDB;  // a setting of the installation
  std::string gloNomeDB = "zaltor";
  std::string gloDescricaoDB;
  std::string gloSessaoServidor;  // "sesServidor_" + computer name
  std::string gloSessaoCliente;   // "sesClient_" + computer name
  bool gloEstacaoServidor = false;
  bool gloEstacaoIsolada = false;
  bool gloPermiteReconexao = false;
  int gloVersaoSistema = 0;
  int gloContadorPagina = 0;
  std::vector<std::string> gloScriptBanco;
  std::vector<std::string> gloVersaoArquivo;
};
inline GlobaisBancoDados globaisBancoDados;
// The names the code uses: each one the member of that name.
[[maybe_unused]] static auto& [gloDiretorioDados, gloDiretorioDB, gloSenhaCriptografiaDB, gloServidorDB, gloUsuarioDB,
                               gloSenhaUsuarioDB, gloNomeDB, gloDescricaoDB, gloSessaoServidor, gloSessaoCliente,
                               gloEstacaoServidor, gloEstacaoIsolada, gloPermiteReconexao, gloVersaoSistema,
                               gloContadorPagina, gloScriptBanco, gloVersaoArquivo] = globaisBancoDados;

// Busy counts: non-zero while a routine of the layer (or a timer item that claims the database)
// runs. Counts, not flags, so that a nested routine does not clear its caller's mark.
inline std::atomic<int> gloDBOcupado{0};
inline std::atomic<int> gloConsultaAtiva{0};

// Marks the database as busy for its lifetime.
class OcupacaoDB {
 public:
  OcupacaoDB() {
    ExigirThreadUI("Banco de dados");
    ++gloDBOcupado;
  }
  ~OcupacaoDB() { --gloDBOcupado; }
  OcupacaoDB(const OcupacaoDB&) = delete;
  OcupacaoDB& operator=(const OcupacaoDB&) = delete;
};

// A load that walks the shared named queries (gloDBQuery to gloDBQuery10) and lets pending events
// run meanwhile holds this for its whole walk. Timer items wait while it, or any routine of this
// layer, runs: they would otherwise move the very queries the load is reading.
inline std::atomic<int> gloPercursoConsultas{0};
class PercursoConsultas {
 public:
  PercursoConsultas() { ++gloPercursoConsultas; }
  ~PercursoConsultas() { --gloPercursoConsultas; }
  PercursoConsultas(const PercursoConsultas&) = delete;
  PercursoConsultas& operator=(const PercursoConsultas&) = delete;
};
// True when no routine of this layer and no load is using the shared queries.
inline bool ConsultasCompartilhadasLivres() { return gloDBOcupado.load() == 0 && gloPercursoConsultas.load() == 0; }

// The upkeep this layer calls (verify and optimise after the schema run, repair after an engine
// error, the operator's reconnect question after a lost connection) is colaboradores::ManutencaoDB
// of manutencao_db.h.

// The result of a routine of this layer that failed in a way nobody foresaw.
inline const std::string kErroInesperado = "Erro Inesperado.";

// Modo 0 opens (as server with a local session, or as client with a remote session), 1 closes,
// 2 re-activates the remote session. R gets "True" or the failure message.
void InicializaDB(QObject* Owner, bool Servidor, int Modo, bool RodarScript, int Timeout, int PortaAdmin,
                  int PortaPrincipal, const std::string& ArquivoLog, const std::string& DiretorioDB,
                  const std::string& SenhaCriptografia, const std::string& NomeServidor, const std::string& Usuario,
                  const std::string& Senha, const std::string& DatabaseName, const std::string& DescricaoDB,
                  const std::string& SessionName, const std::string& HostRemoto, const std::string& Chave,
                  const std::vector<std::string>& Script, std::string& R);
// Starts working out, in the background, the slow derivations that opening the database as a
// server needs (the connection key of SenhaCriptografia, the stored form of the user's Senha), so
// that InicializaDB finds them done. Nothing is reported: InicializaDB derives whatever is missing.
// Once the program's end has begun (EncerrarSegundoPlano) nothing starts.
void PrepararChavesServidorDB(const std::string& SenhaCriptografia, const std::string& Senha);
// Modes 1 and 2 need nothing more.
void InicializaDB(QObject* Owner, bool Servidor, int Modo, std::string& R);
// The port that the last start of the database server found taken by another program; 0 when that
// start did not fail for it.
int PortaServidorEmUsoDB();

// Runs one statement that returns no rows, repairing and trying again up to Tentativas times.
// A connection still lost after them is tried again for three seconds, a quarter second apart on
// colaboradores::Relogio, before the server is asked for again (ManutencaoDB's ReconectarServidor).
void AlterarDB(QObject* Owner, int Tentativas, const std::string& DatabaseName, const std::string& ArquivoLog,
               const std::string& Chave, const std::string& SQL, std::string& Resultado);

// Runs one SELECT and leaves its deciphered result open in Query (a query of its own when
// nullptr). The result is a copy kept in "Memory" under the query's name.
void ConsultarDB(QObject* Owner, const std::string& SQL, const std::string& ArquivoLog, const std::string& DatabaseName,
                 const std::string& Chave, engine::Query* Query, std::string& Resultado);

// Blob columns of the first row of Tabela matching Filtro (literals enciphered like a statement's).
void InserirArquivoDB(QObject* Owner, const std::string& DatabaseName, const std::string& Tabela,
                      const std::string& Filtro, const std::string& Campo, const std::string& Arquivo,
                      const std::string& ArquivoLog, const std::string& Chave, std::string& Resultado);
void RecuperarArquivoDB(QObject* Owner, const std::string& ArquivoLog, const std::string& Arquivo,
                        const std::string& DatabaseName, const std::string& Tabela, const std::string& Filtro,
                        const std::string& Campo, const std::string& Diretorio, const std::string& Chave,
                        std::string& Resultado);
void ExcluirArquivoDB(QObject* Owner, const std::string& DatabaseName, const std::string& Tabela,
                      const std::string& Filtro, const std::string& Campo, const std::string& ArquivoLog,
                      const std::string& Chave, std::string& Resultado);

// While it lives, the statements this process runs on its own database are committed without
// waiting for the disk each time; Concluir (or its end) waits once for all of them. For long runs
// of repeatable statements, such as the rules script at start-up, whose loss in a power cut only
// means that they run again. A remote session has nothing of its own to wait for.
class EscritaEmLoteDB {
 public:
  EscritaEmLoteDB(const std::string& DatabaseName, const std::string& ArquivoLog);
  ~EscritaEmLoteDB();
  EscritaEmLoteDB(const EscritaEmLoteDB&) = delete;
  EscritaEmLoteDB& operator=(const EscritaEmLoteDB&) = delete;
  // Makes what was committed durable now; false (and a log line) when the disk refused.
  bool Concluir();

 private:
  std::string banco_, log_;
  bool adiada_ = false;
};

// A new query, owned by the caller, on gloNomeDB and the station's session name.
std::unique_ptr<engine::Query> CriarQueryDB(const std::string& Nome);

// The name of the session every routine works in (empty while none is open).
std::string NomeSessaoAtualDB();

// Whether the database is open as a server (InicializaDB mode 0 with Servidor set) with exactly
// these values, its session and database included: opening it so again would end where it is.
bool ServidorDBAbertoComo(const std::string& NomeServidor, const std::string& DiretorioDB,
                          const std::string& SenhaCriptografia, int PortaPrincipal, int PortaAdmin,
                          const std::string& DatabaseName, const std::string& SessionName);
