#include "database/untBancoDadosDBISAM.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <random>
#include <thread>

#include "database/manutencao_db.h"
#include "foundation/estacao_local.h"
#include "foundation/relogio.h"
#include "foundation/segundo_plano.h"
#include "foundation/texto.h"
#include "foundation/untCriptografia.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/engine/local_session.h"
#include "platform/engine/memory_store.h"
#include "platform/engine/server/remote_errors.h"
#include "platform/engine/server/tls_psk.h"
#include "platform/engine/server_configuration.h"

namespace {

// How long AlterarDB retries a lost connection before it asks for the server again, and the pause
// between tries, both on colaboradores::Relogio.
constexpr std::chrono::milliseconds kJanelaConexaoPerdida{3000};
constexpr std::chrono::milliseconds kPausaConexaoPerdida{250};

// ConsultarDB calls wait for each other across threads; a call nested on the same thread (a
// timer that ran while a call let pending events run) goes ahead instead of waiting for itself.
std::recursive_mutex gConsultaMutex;

class ContagemAtiva {
 public:
  explicit ContagemAtiva(std::atomic<int>& contador) : contador_(contador) { ++contador_; }
  ~ContagemAtiva() { --contador_; }
  ContagemAtiva(const ContagemAtiva&) = delete;
  ContagemAtiva& operator=(const ContagemAtiva&) = delete;

 private:
  std::atomic<int>& contador_;
};

std::unique_ptr<engine::Query>* const kQueries[] = {
    &gloDBQuery,  &gloDBQuery1, &gloDBQuery2, &gloDBQuery3, &gloDBQuery4,  &gloDBQuery5,
    &gloDBQuery6, &gloDBQuery7, &gloDBQuery8, &gloDBQuery9, &gloDBQuery10, &gloDBQueryTimerReserva,
};
const char* const kQueryNames[] = {
    "gloDBQuery",  "gloDBQuery1", "gloDBQuery2", "gloDBQuery3", "gloDBQuery4",  "gloDBQuery5",
    "gloDBQuery6", "gloDBQuery7", "gloDBQuery8", "gloDBQuery9", "gloDBQuery10", "gloDBQueryTimerReserva",
};

void prepararQueries(const std::string& SessionName, const std::string& DatabaseName) {
  for (std::size_t i = 0; i < std::size(kQueries); ++i) {
    auto& q = *kQueries[i];
    if (!q) q = std::make_unique<engine::Query>(kQueryNames[i]);
    q->setSessionName(SessionName);
    q->setDatabaseName(DatabaseName);
  }
}

void liberarSessao() {
  if (gloDBSession) gloDBSession->deactivate();
  gloDBSession.reset();
}

void liberarBanco() {
  if (gloDBDatabase) gloDBDatabase->disconnect();
  gloDBDatabase.reset();
}

// Runs the repair chosen for an engine error. A repair that fails is logged and goes no further:
// the caller reports its own failure and the program carries on.
void corrigir(const engine::EngineError& e, const std::string& ArquivoLog) {
  try {
    colaboradores::ManutencaoDB->AutoCorrecao(e);
  } catch (const engine::EngineError& falha) {
    SalvarLog("AutoCorrecaoDB", ArquivoLog, std::string("Erro corrigindo o banco de dados: ") + falha.what());
  } catch (const std::filesystem::filesystem_error& falha) {
    SalvarLog("AutoCorrecaoDB", ArquivoLog, std::string("Erro corrigindo o banco de dados: ") + falha.what());
  }
}

bool scriptTemConteudo(const std::vector<std::string>& Script) {
  for (const auto& linha : Script)
    if (linha.find_first_not_of(" \t\r\n") != std::string::npos) return true;
  return false;
}

// The port the last server start found taken (PortaServidorEmUsoDB).
std::atomic<int> gPortaEmUso{0};

// Engine set up as the station's role asks. Failure: the message, engine freed.
bool ativarEngine(bool Servidor, int PortaAdmin, int PortaPrincipal, const std::string& DiretorioDB,
                  const std::string& SenhaCriptografia, const std::string& NomeServidor, const std::string& ArquivoLog,
                  std::string& R) {
  if (!gloDBEngine) gloDBEngine = std::make_unique<engine::Engine>();
  gloDBEngine->deactivate();
  engine::EngineSettings s;
  s.type = Servidor ? engine::EngineType::Server : engine::EngineType::Client;
  s.lockFileName = "zaltor.lck";
  s.serverConfigurationFile = (std::filesystem::path(DiretorioDB) / "zaltor.scf").string();
  s.largeFileSupport = false;
  s.mainPort = PortaPrincipal;
  s.adminPort = PortaAdmin;
  // Every local address, unless the settings keep the server to one (a second station on the same
  // machine).
  s.mainAddress = s.adminAddress = EnderecoEscutaEstacao();
  s.serverEncryptionPassword = SenhaCriptografia;
  s.serverThreadCacheSize = 2048;
  s.serverName = NomeServidor;
  s.tempTablesInDatabase = true;
  gPortaEmUso = 0;
  try {
    gloDBEngine->setSettings(std::move(s));
    gloDBEngine->activate();
    return true;
  } catch (const engine::EngineError& e) {
    if (e.number() == engine::server::kServerPortInUse) gPortaEmUso = e.details().port;
    R = "Erro ativando engine do servidor " + EntreAspas(NomeServidor) + ": " + e.what();
    SalvarLog("InicializaDB", ArquivoLog, R);
    gloDBEngine.reset();
    return false;
  } catch (const std::exception& e) {
    R = "Erro ativando engine do servidor " + EntreAspas(NomeServidor) + ": " + e.what();
    SalvarLog("InicializaDB", ArquivoLog, R);
    gloDBEngine.reset();
    return false;
  }
}

std::string mensagemSessao(const std::string& SessionName, const std::string& HostRemoto, const std::exception& e) {
  return "Erro ativando sessão " + EntreAspas(SessionName) + " no servidor " + EntreAspas(HostRemoto) + ": " + e.what();
}

bool sessaoAtivada(const std::string& SessionName, const std::string& HostRemoto, const std::string& ArquivoLog,
                   std::string& R) {
  try {
    gloDBSession->activate();
    return true;
  } catch (const engine::EngineError& e) {
    if (e.lostConnection()) return true;  // counts as done; the next statement finds out
    R = mensagemSessao(SessionName, HostRemoto, e);
  } catch (const std::exception& e) {
    R = mensagemSessao(SessionName, HostRemoto, e);
  }
  SalvarLog("InicializaDB", ArquivoLog, R);
  return false;
}

// One step of the user and database set-up; a failure gives its message and frees the engine.
template <typename Passo>
bool passoConfiguracao(const std::string& mensagem, const std::string& ArquivoLog, std::string& R, Passo passo) {
  try {
    passo();
    return true;
  } catch (const std::exception& e) {
    R = mensagem + e.what();
    SalvarLog("InicializaDB", ArquivoLog, R);
    gloDBEngine.reset();
    return false;
  }
}

void abrirComoCliente(int Timeout, int PortaAdmin, int PortaPrincipal, const std::string& ArquivoLog,
                      const std::string& DiretorioDB, const std::string& SenhaCriptografia,
                      const std::string& NomeServidor, const std::string& Usuario, const std::string& Senha,
                      const std::string& DatabaseName, const std::string& SessionName, const std::string& HostRemoto,
                      std::string& R) {
  if (!ativarEngine(false, PortaAdmin, PortaPrincipal, DiretorioDB, SenhaCriptografia, NomeServidor, ArquivoLog, R))
    return;
  liberarBanco();  // a client has no database object of its own
  liberarSessao();
  engine::RemoteSettings rs;
  rs.sessionName = SessionName;
  rs.host = HostRemoto;
  rs.port = PortaPrincipal;
  rs.encrypted = true;
  rs.encryptionPassword = SenhaCriptografia;
  rs.user = Usuario;
  rs.password = Senha;
  rs.timeoutSeconds = Timeout;
  rs.pingEnabled = true;
  std::random_device device;
  std::uniform_int_distribution<int> r(0, 14);
  rs.pingIntervalSeconds = 30 + r(device) + r(device);
  try {
    gloDBSession = engine::createRemoteSession(rs);
  } catch (const std::exception& e) {
    R = mensagemSessao(SessionName, HostRemoto, e);
    SalvarLog("InicializaDB", ArquivoLog, R);
    return;
  }
  if (!sessaoAtivada(SessionName, HostRemoto, ArquivoLog, R)) return;
  prepararQueries(SessionName, DatabaseName);
  R = "True";
}

void executarScript(const std::string& ArquivoLog, const std::string& DiretorioDB, const std::string& DatabaseName,
                    const std::string& SessionName, const std::string& Chave, const std::vector<std::string>& Script,
                    std::string& R) {
  auto organizar = [&] {
    std::string ignorado;  // the run goes on whatever the upkeep found
    colaboradores::ManutencaoDB->Organizar(nullptr, DatabaseName, SessionName, DiretorioDB, ArquivoLog, ignorado);
  };
  // Every line can run again at the next start: the lines, and the upkeep after them, need not
  // wait for the disk one by one, only once at the end.
  EscritaEmLoteDB lote(DatabaseName, ArquivoLog);
  bool ultimaDePrimeira = false;
  for (const auto& linha : Script) {
    std::string enviado;
    try {
      enviado = CriptografarSQL(linha, Chave);
    } catch (const SQLRecusado& e) {
      // Nothing was sent: there is nothing to repair, and the later lines are not run.
      R = "Erro criando/alterando tabelas e indices no banco de dados " + EntreAspas(DatabaseName) + ": " + e.what();
      SalvarLog("InicializaDB", ArquivoLog, R);
      return;
    }
    gloDBQuery->setSql(enviado);
    try {
      gloDBQuery->execSql();
      ultimaDePrimeira = true;
      continue;
    } catch (const engine::EngineError&) {
      ultimaDePrimeira = false;
    }
    organizar();
    try {
      gloDBQuery->execSql();
    } catch (const engine::EngineError& e) {
      R = "Erro criando/alterando tabelas e indices no banco de dados " + EntreAspas(DatabaseName) + ": " + e.what();
      SalvarLog("InicializaDB", ArquivoLog, R + " [" + enviado + "] ");
      gloDBQuery.reset();  // the next open creates it again
      corrigir(e, ArquivoLog);
      return;
    }
  }
  gloDBQuery->setSql("");
  if (ultimaDePrimeira) organizar();
  R = "True";
}

void abrirComoServidor(bool RodarScript, int PortaAdmin, int PortaPrincipal, const std::string& ArquivoLog,
                       const std::string& DiretorioDB, const std::string& SenhaCriptografia,
                       const std::string& NomeServidor, const std::string& Usuario, const std::string& Senha,
                       const std::string& DatabaseName, const std::string& DescricaoDB, const std::string& SessionName,
                       const std::string& HostRemoto, const std::string& Chave, const std::vector<std::string>& Script,
                       std::string& R) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(DiretorioDB, ec);
  if (!fs::is_directory(DiretorioDB, ec)) {
    R = "Erro criando diretório " + EntreAspas(DiretorioDB);
    SalvarLog("InicializaDB", ArquivoLog, R);
    return;
  }
  if (!ativarEngine(true, PortaAdmin, PortaPrincipal, DiretorioDB, SenhaCriptografia, NomeServidor, ArquivoLog, R))
    return;
  // A server starts from a fresh configuration. The files go only once this process holds the
  // folder's lock, so a server already running there keeps its own.
  fs::remove(fs::path(DiretorioDB) / "zaltor.scf", ec);
  fs::remove(fs::path(DiretorioDB) / "zaltor.scb", ec);

  std::vector<engine::ServerUser> usuarios;
  if (!passoConfiguracao("Erro listando usuários do banco de dados: ", ArquivoLog, R,
                         [&] { usuarios = gloDBEngine->serverConfiguration().users(); }))
    return;
  bool usuarioExiste = false;
  for (const auto& u : usuarios) usuarioExiste = usuarioExiste || u.name == Usuario;
  if (!usuarioExiste) {
    if (!passoConfiguracao("Erro adicionando usuário " + EntreAspas(Usuario) + " no banco de dados: ", ArquivoLog, R,
                           [&] { gloDBEngine->serverConfiguration().addUser(Usuario, Senha, "", true, 100); }))
      return;
    if (!passoConfiguracao("Erro removendo usuário " + EntreAspas(engine::kBuiltInUser) + " do banco de dados: ",
                           ArquivoLog, R, [&] { gloDBEngine->serverConfiguration().removeUser(engine::kBuiltInUser); }))
      return;
  }
  std::vector<engine::ServerDatabase> bancos;
  if (!passoConfiguracao("Erro listando bancos de dados: ", ArquivoLog, R,
                         [&] { bancos = gloDBEngine->serverConfiguration().databases(); }))
    return;
  bool bancoExiste = false;
  for (const auto& b : bancos) bancoExiste = bancoExiste || b.name == DatabaseName;
  if (!bancoExiste) {
    if (!passoConfiguracao("Erro inserindo banco de dados " + EntreAspas(DatabaseName) + ": ", ArquivoLog, R, [&] {
          gloDBEngine->serverConfiguration().addDatabase(DatabaseName, DescricaoDB, DiretorioDB);
        }))
      return;
    if (!passoConfiguracao("Erro relacionando usuário " + EntreAspas(Usuario) + " ao banco de dados " +
                               EntreAspas(DatabaseName) + ": ",
                           ArquivoLog, R, [&] {
                             gloDBEngine->serverConfiguration().setRights(DatabaseName, Usuario, engine::kAllRights);
                           }))
      return;
  }

  liberarBanco();
  liberarSessao();
  gloDBSession = std::make_unique<engine::LocalSession>(SessionName, DiretorioDB);
  if (!sessaoAtivada(SessionName, HostRemoto, ArquivoLog, R)) {
    gloDBSession.reset();
    return;
  }

  gloDBDatabase = std::make_unique<engine::Database>();
  gloDBDatabase->databaseName = DatabaseName;
  gloDBDatabase->directory = DiretorioDB;
  gloDBDatabase->sessionName = SessionName;
  try {
    try {
      gloDBDatabase->connect();
    } catch (const engine::EngineError& e) {
      // A file that is not a database, or a damaged one, fails here already: it goes through the
      // repair (kept aside, what can be read copied) and the database is opened once more.
      corrigir(e, ArquivoLog);
      gloDBDatabase->connect();
    }
  } catch (const std::exception& e) {
    R = "Erro conectando o banco de dados " + EntreAspas(DatabaseName) + ": " + e.what();
    SalvarLog("InicializaDB", ArquivoLog, R);
    gloDBDatabase.reset();
    gloDBEngine.reset();
    return;
  }

  prepararQueries(SessionName, DatabaseName);
  if (RodarScript && scriptTemConteudo(Script)) {
    executarScript(ArquivoLog, DiretorioDB, DatabaseName, SessionName, Chave, Script, R);
    return;
  }
  R = "True";
}

void fechar(std::string& R) {
  for (auto* q : kQueries) q->reset();
  liberarSessao();
  liberarBanco();
  if (gloDBEngine) {
    const bool servidor = gloDBEngine->isServer() && gloDBEngine->active();
    const std::string configuracao = gloDBEngine->settings().serverConfigurationFile;
    gloDBEngine->deactivate();  // a server deletes its lock file as it lets it go
    gloDBEngine.reset();
    // Only the files of the folder this process served; a client leaves any server's files alone.
    if (servidor && !configuracao.empty()) {
      std::error_code ec;
      std::filesystem::remove(configuracao, ec);
      std::filesystem::remove(std::filesystem::path(configuracao).replace_extension(".scb"), ec);
    }
  }
  R = "True";
}

void reativar(std::string& R) {
  if (gloDBSession) gloDBSession->deactivate();
  if (gloDBEngine) gloDBEngine->deactivate();
  if (gloDBEngine) {
    try {
      gloDBEngine->activate();
    } catch (const std::exception& e) {
      R = "Erro ativando engine do servidor " + EntreAspas(gloDBEngine->settings().serverName) + ": " + e.what();
      SalvarLog("InicializaDB", gloArquivoLog, R);
      gloDBEngine.reset();
      return;
    }
  }
  if (gloDBSession && !sessaoAtivada(gloDBSession->name(), gloServidorDB, gloArquivoLog, R)) return;
  R = "True";
}

}  // namespace

int PortaServidorEmUsoDB() { return gPortaEmUso.load(); }

std::string NomeSessaoAtualDB() { return gloDBSession ? gloDBSession->name() : std::string(); }

bool ServidorDBAbertoComo(const std::string& NomeServidor, const std::string& DiretorioDB,
                          const std::string& SenhaCriptografia, int PortaPrincipal, int PortaAdmin,
                          const std::string& DatabaseName, const std::string& SessionName) {
  if (!gloDBEngine || !gloDBEngine->active() || !gloDBEngine->isServer()) return false;
  const engine::EngineSettings& s = gloDBEngine->settings();
  const bool engineIgual = s.serverName == NomeServidor && s.mainPort == PortaPrincipal && s.adminPort == PortaAdmin &&
                           s.serverEncryptionPassword == SenhaCriptografia &&
                           s.serverConfigurationFile == (std::filesystem::path(DiretorioDB) / "zaltor.scf").string() &&
                           s.mainAddress == EnderecoEscutaEstacao() && s.adminAddress == EnderecoEscutaEstacao();
  return engineIgual && gloDBSession && gloDBSession->active() && !gloDBSession->remote() &&
         gloDBSession->name() == SessionName && gloDBDatabase && gloDBDatabase->connected() &&
         gloDBDatabase->databaseName == DatabaseName && gloDBDatabase->directory == DiretorioDB && gloDBQuery;
}

void InicializaDB(QObject* /*Owner*/, bool Servidor, int Modo, bool RodarScript, int Timeout, int PortaAdmin,
                  int PortaPrincipal, const std::string& ArquivoLog, const std::string& DiretorioDB,
                  const std::string& SenhaCriptografia, const std::string& NomeServidor, const std::string& Usuario,
                  const std::string& Senha, const std::string& DatabaseName, const std::string& DescricaoDB,
                  const std::string& SessionName, const std::string& HostRemoto, const std::string& Chave,
                  const std::vector<std::string>& Script, std::string& R) {
  OcupacaoDB ocupado;
  R = kErroInesperado;
  switch (Modo) {
    case 1:
      fechar(R);
      return;
    case 2:
      reativar(R);
      return;
    default:
      break;
  }
  if (Servidor)
    abrirComoServidor(RodarScript, PortaAdmin, PortaPrincipal, ArquivoLog, DiretorioDB, SenhaCriptografia, NomeServidor,
                      Usuario, Senha, DatabaseName, DescricaoDB, SessionName, HostRemoto, Chave, Script, R);
  else
    abrirComoCliente(Timeout, PortaAdmin, PortaPrincipal, ArquivoLog, DiretorioDB, SenhaCriptografia, NomeServidor,
                     Usuario, Senha, DatabaseName, SessionName, HostRemoto, R);
}

void InicializaDB(QObject* Owner, bool Servidor, int Modo, std::string& R) {
  InicializaDB(Owner, Servidor, Modo, false, 0, 0, 0, "", "", "", "", "", "", "", "", "", "", "", {}, R);
}

void AlterarDB(QObject* /*Owner*/, int Tentativas, const std::string& DatabaseName, const std::string& ArquivoLog,
               const std::string& Chave, const std::string& SQL, std::string& Resultado) {
  OcupacaoDB ocupado;
  Resultado = kErroInesperado;
  std::string enviado;
  try {
    enviado = CriptografarSQL(SQL, Chave);
  } catch (const SQLRecusado& e) {
    // Nothing was sent; the statement is not logged either, since it is still in plain text.
    Resultado = "Erro executando query. Sessão " + EntreAspas(NomeSessaoAtualDB()) + ": " + e.what();
    SalvarLog("AlterarDB", ArquivoLog, Resultado);
    return;
  }
  int tentativa = 1;
  bool perdida = false;
  bool semReconexao = false;
  auto perdidaDesde = colaboradores::Relogio->Agora();
  for (;;) {
    engine::Query query;
    query.setSessionName(NomeSessaoAtualDB());
    query.setDatabaseName(DatabaseName);
    query.setSql(enviado);
    try {
      query.execSql();
      Resultado = "True";
      return;
    } catch (const engine::EngineError& e) {
      if (tentativa < Tentativas) {
        corrigir(e, ArquivoLog);
        ++tentativa;
        continue;
      }
      const std::string mensagem = "Erro executando query. Sessão " + EntreAspas(NomeSessaoAtualDB()) + ": " + e.what();
      if (e.lostConnection()) {
        // Tried again for a while; then the operator is asked (the question returns once the
        // server answers). Without anyone to ask, the failure is reported.
        const auto agora = colaboradores::Relogio->Agora();
        if (!perdida) perdidaDesde = agora;
        perdida = true;
        if (agora - perdidaDesde < kJanelaConexaoPerdida) {
          colaboradores::Relogio->Dormir(kPausaConexaoPerdida);
          continue;
        }
        // The question answers 1 once it re-activated the session; 0 when it asked nothing
        // (not a client station, or no prompt allowed now) or the server answered at once: then
        // one more try, and a connection still lost after it is reported.
        if (!semReconexao) {
          semReconexao = colaboradores::ManutencaoDB->ReconectarServidor() == 0;
          perdida = false;
          continue;
        }
      }
      Resultado = mensagem;
      SalvarLog("AlterarDB", ArquivoLog, Resultado + "\r\n\r\n" + enviado + "\r\n");
      return;
    }
  }
}

namespace {

// Deciphers every text value of the fixed-width text columns. A value that reads as a plain
// date was stored plain (ciphertext never holds "-") and is given back as stored.
void decifrar(engine::ResultSet& rs, const std::string& Chave) {
  std::vector<std::size_t> colunas;
  for (std::size_t i = 0; i < rs.columns.size(); ++i)
    if (rs.columns[i].kind == engine::FieldKind::String) colunas.push_back(i);
  if (colunas.empty()) return;
  for (auto& row : rs.rows)
    for (std::size_t i : colunas)
      if (auto* texto = std::get_if<std::string>(&row[i]); texto && !LiteralFicaEmClaro(*texto))
        *texto = CryptString(false, *texto, Chave);
}

}  // namespace

void ConsultarDB(QObject* /*Owner*/, const std::string& SQL, const std::string& ArquivoLog,
                 const std::string& DatabaseName, const std::string& Chave, engine::Query* Query,
                 std::string& Resultado) {
  std::lock_guard consulta(gConsultaMutex);
  OcupacaoDB ocupado;
  ContagemAtiva ativa(gloConsultaAtiva);
  Resultado = kErroInesperado;

  std::unique_ptr<engine::Query> propria;
  if (!Query) {
    propria = std::make_unique<engine::Query>();
    Query = propria.get();
  }
  const std::string sessao = NomeSessaoAtualDB();
  auto mensagem = [&](const std::exception& e) {
    return "Erro executando query. Sessão " + EntreAspas(sessao) + ": " + e.what();
  };

  Query->close();
  std::string enviado;
  try {
    enviado = CriptografarSQL(SQL, Chave);
  } catch (const SQLRecusado& e) {
    Resultado = mensagem(e);
    SalvarLog("ConsultarDB", ArquivoLog, Resultado);
    return;
  }
  Query->setSessionName(sessao);
  Query->setDatabaseName(DatabaseName);
  Query->setSql(enviado);
  try {
    Query->open();
  } catch (const engine::EngineError& e) {
    // A lost connection brought no rows either: the caller learns that the connection was lost,
    // not that there was nothing to copy.
    Resultado = mensagem(e);
    SalvarLog("ConsultarDB", ArquivoLog, Resultado + "\r\n\r\n" + Query->sql());
    return;
  }

  // The deciphered copy goes into "Memory" under the query's name, replacing the last one.
  bool copiado = false;
  std::optional<engine::ResultSet> copia;
  for (int tentativa = 0; tentativa < 3 && !copiado; ++tentativa) {
    try {
      if (!copia) {
        copia = Query->takeResult();
        decifrar(*copia, Chave);
      }
      engine::MemoryStore::instance().replaceTable(Query->name(), *copia);
      copiado = true;
    } catch (const engine::EngineError& e) {
      Resultado = mensagem(e);
      SalvarLog("ConsultarDB", ArquivoLog, Resultado);
    }
  }
  if (!copiado) return;

  Query->close();
  Query->setDatabaseName(engine::kMemoryDatabase);
  Query->setSql("select * from " + Query->name());
  try {
    Query->open();
  } catch (const engine::EngineError& e) {
    if (!e.lostConnection()) {
      Resultado = mensagem(e);
      SalvarLog("ConsultarDB", ArquivoLog, Resultado);
      return;
    }
  }
  Resultado = "True";
}

EscritaEmLoteDB::EscritaEmLoteDB(const std::string& DatabaseName, const std::string& ArquivoLog)
    : banco_(DatabaseName), log_(ArquivoLog) {
  auto* local = dynamic_cast<engine::LocalSession*>(gloDBSession.get());
  if (!local) return;
  try {
    local->deferDurability(banco_, true);
    adiada_ = true;
  } catch (const engine::EngineError& e) {
    SalvarLog("EscritaEmLoteDB", log_, e.what());
  }
}

EscritaEmLoteDB::~EscritaEmLoteDB() { Concluir(); }

bool EscritaEmLoteDB::Concluir() {
  if (!adiada_) return true;
  adiada_ = false;
  // The session of now: a repair may have opened the database anew meanwhile. A session that is
  // gone closed its connections, and a closing connection puts what it wrote on disk itself.
  auto* local = dynamic_cast<engine::LocalSession*>(gloDBSession.get());
  if (!local) return true;
  try {
    local->deferDurability(banco_, false);
    return true;
  } catch (const engine::EngineError& e) {
    SalvarLog("EscritaEmLoteDB", log_, e.what());
    return false;
  }
}

void PrepararChavesServidorDB(const std::string& SenhaCriptografia, const std::string& Senha) {
  static std::future<void> preparo;
  preparo = IniciarEmSegundoPlano([SenhaCriptografia, Senha] {
    try {
      engine::server::derivePreSharedKey(SenhaCriptografia);
      engine::ServerConfiguration::prepareHash(Senha);
    } catch (const std::exception&) {
      // InicializaDB derives them again and reports what goes wrong.
    }
  });
}

std::unique_ptr<engine::Query> CriarQueryDB(const std::string& Nome) {
  auto q = std::make_unique<engine::Query>(Nome);
  q->setDatabaseName(gloNomeDB);
  q->setSessionName(gloEstacaoServidor ? gloSessaoServidor : gloSessaoCliente);
  return q;
}
