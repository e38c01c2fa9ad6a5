#include "database/manutencao_db.h"

#include <QDateTime>
#include <QObject>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

#include "database/portas_servidor_db.h"
#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/rotinas.h"
#include "foundation/texto.h"
#include "foundation/untCriptografia.h"
#include "foundation/untDialog.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/untNetworkManeger.h"
#include "foundation/untProcessos.h"
#include "foundation/untSalvarLogTxt.h"
#include "foundation/zaltor_conf.h"
#include "platform/engine/dialect.h"
#include "platform/engine/local_session.h"
#include "platform/engine/salvage.h"
#include "platform/engine/server/engine_server.h"

namespace fs = std::filesystem;

namespace {

const std::string kCaptionAutoCorrecao = "Auto Correção DB";

// The owner of a message when it is a window. QObject is the first base of every widget, so a
// widget's QObject address is its own; the check needs no widget library.
QWidget* janela(QObject* Owner) {
  return Owner != nullptr && Owner->isWidgetType() ? reinterpret_cast<QWidget*>(Owner) : nullptr;
}

// The program ends: every process of this program file, this one last.
[[noreturn]] void finalizarPrograma() { FinalizarProgramaProprio(); }

// Table files, lock file and server configuration keep their place in the database folder.
const char* const kTabela[] = {".1zt", ".2zt", ".3zt"};
const char* const kControle[] = {".lck", ".scf", ".scb"};
// SQLite's companions of a database file; deleting them would lose committed rows.
const char* const kLateral[] = {"-wal", "-shm", "-journal"};

bool terminaCom(const std::string& nome, const char* fim) {
  const std::string f = fim;
  return nome.size() >= f.size() && MaiusculasAscii(nome.substr(nome.size() - f.size())) == MaiusculasAscii(f);
}

bool ehTabela(const std::string& nome) {
  return std::any_of(std::begin(kTabela), std::end(kTabela), [&](const char* e) { return terminaCom(nome, e); });
}
bool ehControle(const std::string& nome) {
  return std::any_of(std::begin(kControle), std::end(kControle), [&](const char* e) { return terminaCom(nome, e); });
}
bool ehLateral(const std::string& nome) {
  for (const char* l : kLateral)
    if (terminaCom(nome, l)) return ehTabela(nome.substr(0, nome.size() - std::string(l).size()));
  return false;
}

bool verificado(engine::Session& sessao, const std::string& banco, const std::string& tabela) {
  const std::string sql =
      tabela.empty() ? "PRAGMA integrity_check" : "PRAGMA integrity_check(" + engine::dialect::quoteName(tabela) + ")";
  const engine::ResultSet rs = sessao.execute(banco, sql);
  return rs.rows.size() == 1 && rs.rows[0].size() == 1 && rs.rows[0][0] == engine::Value(std::string("ok"));
}

bool tabelaExiste(engine::Session& sessao, const std::string& banco, const std::string& tabela) {
  return !sessao
              .execute(banco, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE",
                       {engine::Value(tabela)})
              .rows.empty();
}

// Optimising a database first writes a compacted copy of it into the backup folder (its
// extension ends in "k", so the next run clears it), then rebuilds its indexes.
void otimizarBanco(engine::Session& sessao, const std::string& banco, const fs::path& copia) {
  std::error_code ec;
  fs::remove(copia, ec);
  sessao.execute(banco, "VACUUM INTO " + TextoSQL(copia.string()));
  sessao.execute(banco, "REINDEX");
}

// Keeps a damaged file (and its side files) in the backup folder under a new name: unsent
// packages live in the database, so nothing of it is ever deleted.
// Returns where the data file went (empty when there was none).
fs::path guardarDanificado(const fs::path& pasta, const std::string& banco) {
  const fs::path backup = pasta / "BackUp";
  std::error_code ec;
  fs::create_directories(backup, ec);
  const std::string marca = QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss").toStdString();
  std::vector<fs::path> arquivos;
  for (const auto& e : fs::directory_iterator(pasta, ec)) {
    const std::string nome = e.path().filename().string();
    if (e.is_regular_file(ec) && MaiusculasAscii(nome).starts_with(MaiusculasAscii(banco) + ".") &&
        (ehTabela(nome) || ehLateral(nome)))
      arquivos.push_back(e.path());
  }
  fs::path dados;
  for (const auto& arquivo : arquivos) {
    fs::path destino = backup / (arquivo.filename().string() + "." + marca + ".danificado");
    for (int n = 2; fs::exists(destino, ec); ++n)
      destino = backup / (arquivo.filename().string() + "." + marca + "-" + std::to_string(n) + ".danificado");
    fs::rename(arquivo, destino, ec);
    if (ec)
      throw engine::EngineError(engine::kFileError, "Cannot move \"" + arquivo.string() + "\" to \"" +
                                                        destino.string() + "\" (" + ec.message() + ")");
    if (ehTabela(arquivo.filename().string())) dados = destino;
  }
  return dados;
}

std::string registros(std::int64_t primeiro, std::int64_t ultimo) {
  if (primeiro == 0 && ultimo == 0) return "registros ilegíveis (quantidade desconhecida)";
  if (primeiro == std::numeric_limits<std::int64_t>::min())
    return "registros até o número " + std::to_string(ultimo) + " ilegíveis";
  if (ultimo == std::numeric_limits<std::int64_t>::max())
    return "registros a partir do número " + std::to_string(primeiro) + " ilegíveis";
  if (primeiro == ultimo) return "registro número " + std::to_string(primeiro) + " ilegível";
  return "registros de número " + std::to_string(primeiro) + " a " + std::to_string(ultimo) + " ilegíveis";
}

// What the repair could copy and what it could not, for the log.
std::string relatorioRecuperacao(const std::string& banco, const engine::SalvageReport& r, const fs::path& guardado) {
  std::string texto = "Banco de dados " + EntreAspas(banco) + " recuperado: " + std::to_string(r.rowsCopied()) +
                      " registros copiados, " + std::to_string(r.unreadableStretches()) + " trechos ilegíveis";
  if (!r.catalogueRead) texto += ", lista de tabelas ilegível";
  if (r.definitionsLost > 0) texto += ", " + std::to_string(r.definitionsLost) + " índices não recriados";
  texto += ". Arquivo danificado guardado em " + EntreAspas(guardado.string()) + ".";
  for (const auto& t : r.tables) {
    texto += "\r\nTabela " + t.name + ": " + std::to_string(t.rowsCopied) + " registros copiados";
    for (const auto& [primeiro, ultimo] : t.unreadable) texto += "; " + registros(primeiro, ultimo);
  }
  return texto;
}

// The rows that can still be read go into a new database file, which takes the damaged one's
// place; the damaged file is kept in the backup folder. The session lets go of the file while
// it is replaced.
void recuperarBanco(engine::Session& sessao, const fs::path& pasta, const std::string& banco) {
  const fs::path arquivo = engine::databaseFilePath(pasta.string(), banco);
  const fs::path backup = pasta / "BackUp";
  std::error_code ec;
  fs::create_directories(backup, ec);
  const fs::path novo = backup / (arquivo.filename().string() + ".recuperado");
  sessao.deactivate();
  engine::SalvageReport relatorio;
  fs::path guardado;
  try {
    relatorio = engine::salvageDatabase(arquivo.string(), novo.string());
    guardado = guardarDanificado(pasta, banco);
    fs::rename(novo, arquivo, ec);
    if (ec)
      throw engine::EngineError(engine::kFileError, "Cannot move \"" + novo.string() + "\" to \"" + arquivo.string() +
                                                        "\" (" + ec.message() + ")");
  } catch (...) {
    sessao.activate();
    throw;
  }
  sessao.activate();
  SalvarLog("AutoCorrecaoDB", gloArquivoLog, relatorioRecuperacao(banco, relatorio, guardado));
}

bool numeroDeCorrupcao(int numero) {
  static const int kNumeros[] = {8705, 8706, 8711, 8961, 8962, 8963, 8965, 9217, 9218, 9998, 10029, 10030, 10023};
  return std::find(std::begin(kNumeros), std::end(kNumeros), numero) != std::end(kNumeros);
}

// 9729 on the primary index: the table's numbering continues past every number in use.
void renumerar(engine::Session& sessao, const std::string& banco, const std::string& tabela) {
  if (!tabelaExiste(sessao, banco, tabela)) return;
  const engine::ResultSet seq =
      sessao.execute(banco, "SELECT seq FROM sqlite_sequence WHERE name = ?1 COLLATE NOCASE", {engine::Value(tabela)});
  if (seq.rows.empty()) return;  // nothing numbers itself in that table
  const engine::ResultSet maior = sessao.execute(banco, "SELECT max(rowid) FROM " + engine::dialect::quoteName(tabela));
  std::int64_t valor = 0;
  if (const auto* n = std::get_if<std::int64_t>(&seq.rows[0][0])) valor = *n;
  if (const auto* n = std::get_if<std::int64_t>(&maior.rows[0][0])) valor = std::max(valor, *n);
  sessao.execute(banco, "UPDATE sqlite_sequence SET seq = ?1 WHERE name = ?2 COLLATE NOCASE",
                 {engine::Value(valor + 1), engine::Value(tabela)});
  sessao.execute(banco, "REINDEX " + engine::dialect::quoteName(tabela));
}

}  // namespace

Rotina<void()>& ServidorPerdidoDB() {
  static Rotina<void()> aviso{"ServidorPerdidoDB"};
  return aviso;
}

void OrganizarDB(QObject* /*Owner*/, const std::string& DatabaseName, const std::string& SessionName,
                 const std::string& Diretorio, const std::string& ArquivoLog, std::string& Resultado) {
  OcupacaoDB ocupado;
  Resultado = kErroInesperado;
  const fs::path pasta(Diretorio);
  const fs::path backup = pasta / "BackUp";
  std::error_code ec;
  fs::create_directories(backup, ec);
  if (!fs::is_directory(backup, ec)) {
    Resultado = "Erro criando diretório " + EntreAspas((backup / "").string());
    SalvarLog("OrganizarDB", ArquivoLog, Resultado);
    return;
  }
  ExcluirArquivos((backup / "*.*k").string());

  std::vector<fs::path> arquivos;
  for (const auto& e : fs::directory_iterator(pasta, ec))
    if (e.is_regular_file(ec)) arquivos.push_back(e.path());

  for (const auto& arquivo : arquivos) {
    const std::string nome = arquivo.filename().string();
    if (std::isdigit(static_cast<unsigned char>(nome[0])) ||
        (!ehTabela(nome) && !ehControle(nome) && !ehLateral(nome))) {
      fs::remove(arquivo, ec);
      continue;
    }
    if (!ehTabela(nome)) continue;

    const std::string tabela = nome.substr(0, nome.size() - 4);
    const std::string danificada =
        "A tabela " + EntreAspas(MaiusculasAscii(tabela)) + " está danificada e não foi possível otimizar.";
    try {
      engine::Session* sessao = engine::findSession(SessionName);
      if (!sessao)
        throw engine::EngineError(engine::kSessionNotFound, "The session '" + SessionName + "' does not exist");
      // The database file itself, or (in folders of older layouts) a table of the database.
      const bool banco = MaiusculasAscii(tabela) == MaiusculasAscii(DatabaseName);
      if (!banco && !tabelaExiste(*sessao, DatabaseName, tabela)) {
        Resultado = "Tabela " + EntreAspas(MaiusculasAscii(tabela)) + " não existe.";
        return;
      }
      if (!verificado(*sessao, DatabaseName, banco ? std::string() : tabela)) {
        Resultado = danificada;
        SalvarLog("OrganizarDB", ArquivoLog, Resultado);
        return;
      }
      if (banco) {
        std::string copia = nome;
        copia.back() = 'k';
        otimizarBanco(*sessao, DatabaseName, backup / copia);
      } else {
        sessao->execute(DatabaseName, "REINDEX " + engine::dialect::quoteName(tabela));
      }
    } catch (const engine::EngineError& e) {
      if (e.lostConnection()) continue;
      Resultado = danificada;
      SalvarLog("OrganizarDB", ArquivoLog, Resultado + " " + e.what());
      return;
    } catch (const std::exception& e) {
      Resultado = danificada;
      SalvarLog("OrganizarDB", ArquivoLog, Resultado + " " + e.what());
      return;
    }
  }
  Resultado = "True";
}

void AutoCorrecaoDB(const engine::EngineError& E) {
  // Repairs need this process's own database; an error that came from a server is the server's.
  if (!gloDBSession || gloDBSession->remote() || !gloDBDatabase) return;
  engine::Session& sessao = *gloDBSession;
  const std::string banco = gloDBDatabase->databaseName;
  const std::string tabela = E.details().tableName;

  if (E.number() == engine::kDuplicateKey) {
    if (MaiusculasAscii(E.details().indexName) == "PRIMARY" && !tabela.empty()) renumerar(sessao, banco, tabela);
    return;
  }

  if (E.number() == engine::kInvalidTableFile) {
    // Every table lives in the one database file, tab_acessos and tab_pacotes included: the
    // whole file goes aside and the next start's schema run creates the tables again.
    const std::string pasta =
        E.details().databaseFolder.empty() ? gloDBDatabase->directory : E.details().databaseFolder;
    sessao.deactivate();  // let go of the file before it moves
    try {
      guardarDanificado(pasta, banco);
    } catch (...) {
      sessao.activate();
      throw;
    }
    sessao.activate();
    // The new, empty database is made at once, so that the sessions the server runs for its
    // clients find it (while no file is there they are refused). Should that fail, the next
    // statement reports why.
    try {
      sessao.execute(banco, "SELECT 1");
    } catch (const engine::EngineError&) {
    }
    MostraAviso(
        nullptr, kCaptionAutoCorrecao,
        "Base de dados corrompida. Recriando base de dados. Para consultar suas digitalizações utilize o site.");
    return;
  }

  if (numeroDeCorrupcao(E.number())) {
    MostraAviso(nullptr, kCaptionAutoCorrecao, E.what());
    // A damaged file may fail the questions themselves: that counts as failing verification.
    auto integro = [&](const std::string& alvo) {
      try {
        return verificado(sessao, banco, alvo);
      } catch (const engine::EngineError&) {
        return false;
      }
    };
    bool daTabela = false;
    try {
      daTabela = !tabela.empty() && tabelaExiste(sessao, banco, tabela);
    } catch (const engine::EngineError&) {
    }
    const std::string alvo = daTabela ? tabela : std::string();
    if (integro(alvo)) return;
    MostraAviso(nullptr, kCaptionAutoCorrecao, "Corrompida");
    // Damage in the indexes only goes with rebuilding them; damaged rows need the copy.
    try {
      sessao.execute(banco, daTabela ? "REINDEX " + engine::dialect::quoteName(tabela) : std::string("REINDEX"));
      if (integro(std::string())) return;
    } catch (const engine::EngineError&) {
    }
    recuperarBanco(sessao, gloDBDatabase->directory, banco);
  }
}

void ConsultarDisponibilidadeDB(QObject* Owner, const std::string& Servidor, const std::string& ArquivoLog,
                                const std::string& Chave, std::string& Resultado) {
  if (gloEstacaoServidor) {
    const std::string computador = NomeComputadorOuVazio();
    if (Servidor == "127.0.0.1" || (!computador.empty() && MaiusculasAscii(Servidor) == MaiusculasAscii(computador))) {
      Resultado = "True";
      return;
    }
  }

  OcupacaoDB ocupado;
  Resultado = "False";
  const bool eraServidor = gloDBEngine && gloDBEngine->isServer() && gloDBEngine->active();
  int portaPrincipalPropria = PortaPrincipalDB(), portaAdminPropria = PortaAdminDB();
  auto reabrirServidor = [&] {
    std::string r;
    InicializaDB(Owner, true, 1, r);
    InicializaDB(Owner, true, 0, false, 5, portaAdminPropria, portaPrincipalPropria, ArquivoLog, gloDiretorioDB,
                 gloSenhaCriptografiaDB, gloServidorDB, gloUsuarioDB, gloSenhaUsuarioDB, gloNomeDB, gloDescricaoDB,
                 gloSessaoServidor, gloServidorDB, Chave, {}, r);
    if (r != "True") {
      std::string resposta;
      MostraDialogo(janela(Owner), kCaptionAtencao, r, {bdOk}, idInformacao, resposta);
      finalizarPrograma();
    }
  };

  try {
    if (eraServidor) {
      // The station's own server comes back on the ports it had.
      portaPrincipalPropria = gloDBEngine->settings().mainPort;
      portaAdminPropria = gloDBEngine->settings().adminPort;
      std::string r;
      InicializaDB(Owner, true, 1, r);
      InicializaDB(Owner, false, 0, false, 5, PortaAdminDB(), PortaPrincipalDB(), ArquivoLog, gloDiretorioDB,
                   gloSenhaCriptografiaDB, Servidor, gloUsuarioDB, gloSenhaUsuarioDB, gloNomeDB, gloDescricaoDB,
                   "sesBancoDisponivel", Servidor, Chave, {}, r);
      if (r != "True") {
        Resultado = r;
        reabrirServidor();
        return;
      }
    }

    engine::Query consulta("vifDBQDisponibilidade");
    consulta.setSessionName("sesConsultaDisponibilidade");
    consulta.setDatabaseName(gloNomeDB);
    std::string r;
    ConsultarDB(Owner, "SELECT * FROM tab_reserva WHERE res_id = 0", ArquivoLog, gloNomeDB, Chave, &consulta, r);
    if (r != "True")
      Resultado = r;
    else if (consulta.recordCount() == 1)
      Resultado = "True";
  } catch (const os::ProcessEndRequested&) {
    throw;
  } catch (const std::exception& e) {
    Resultado = e.what();
  }

  if (eraServidor) reabrirServidor();
}

namespace {
// The remote session was made again and nobody has asked since.
bool gSessaoRestabelecida = false;
}  // namespace

bool SessaoRestabelecidaDB() { return std::exchange(gSessaoRestabelecida, false); }

std::string NomeSessaoCliente(const std::string& Computador) { return "sesClient_" + Computador; }

bool EstacaoConectadaDB(const std::string& Computador) {
  std::string computador;
  try {
    ObterNomeComputador(computador);
  } catch (const std::exception&) {
  }
  if (!gloDBEngine || MaiusculasAscii(Computador) == MaiusculasAscii(computador)) return true;
  const auto sessoes = engine::server::connectedSessions(*gloDBEngine);
  if (!sessoes) return true;
  const std::string procurada = MaiusculasAscii(NomeSessaoCliente(Computador));
  return std::any_of(sessoes->begin(), sessoes->end(),
                     [&](const std::string& s) { return MaiusculasAscii(s) == procurada; });
}

int ReconectarServidorDB() {
  if (gloEstacaoServidor || gloEstacaoIsolada || !gloPermiteReconexao) return 0;
  const std::string servidor = "Servidor de digitalização " + EntreAspas(gloServidorDB);
  int resultado = 0;
  bool perdido = false;
  for (;;) {
    std::string r;
    ConsultarDisponibilidadeDB(nullptr, gloServidorDB, gloArquivoLog, ChaveDados, r);
    if (MaiusculasAscii(r) == "TRUE") {
      if (perdido) SalvarLog("ReconectarServidorDB", gloArquivoLog, servidor + ": comunicação restabelecida.");
      return resultado;
    }
    if (!perdido) SalvarLog("ReconectarServidorDB", gloArquivoLog, servidor + " sem comunicação: " + r);
    perdido = true;

    gloContadorPagina = 0;
    std::string resposta;
    MostraDialogo(nullptr, kCaptionAtencao,
                  "Falha de comunicação com o servidor de digitalização " + EntreAspas(gloServidorDB) +
                      ". Verifique sua conexão de rede e tente novamente, caso contrario a aplicação será "
                      "finalizada.\r\nDeseja realizar uma nova tentativa?",
                  {bdSim, bdNao}, idInformacao, resposta);
    if (resposta != "mrYes") {
      SalvarLog("ReconectarServidorDB", gloArquivoLog,
                servidor + " sem comunicação; o operador não quis tentar de novo.");
      ServidorPerdidoDB()();
      SalvarLog("ReconectarServidorDB", gloArquivoLog, kTextoZaltorFinalizado);
      finalizarPrograma();
    }
    std::string ip;
    ObterIPHost(gloServidorDB, ip);
    if (TestarPortaTCP(ip, PortaPrincipalDB(), 1000)) {
      InicializaDB(nullptr, false, 2, r);
      resultado = 1;
      gSessaoRestabelecida = true;
    }
  }
}

void InstalarRedeDB() {
  engine::server::ensureInstalled(OpcoesServidorDB(
      [](const std::string& secao, const std::string& chave) { return LerConfiguracao(secao, chave); }));
}

engine::server::ServerOptions OpcoesServidorDB(
    const std::function<std::optional<std::string>(const std::string&, const std::string&)>& Ler) {
  engine::server::ServerOptions opcoes;
  opcoes.log = [](const std::string& linha) { SalvarLog("ServidorDB", gloArquivoLog, linha); };
  // A value that is not a whole number of at least 1 keeps the default and is logged once.
  const auto limite = [&](const char* chave, int& destino) {
    const auto texto = Ler("banco", chave);
    if (!texto) return;
    int valor = 0;
    const auto* fim = texto->data() + texto->size();
    const auto r = std::from_chars(texto->data(), fim, valor);
    if (r.ec != std::errc() || r.ptr != fim || valor < 1) {
      SalvarLog("ServidorDB", gloArquivoLog,
                std::string("Valor inválido de ") + chave + " em zaltor.conf: \"" + *texto + "\"; mantido " +
                    std::to_string(destino) + ".");
      return;
    }
    destino = valor;
  };
  limite("max_conexoes", opcoes.maxConnections);
  limite("max_logins_pendentes", opcoes.maxPendingLogins);
  return opcoes;
}

void ManutencaoDBEstacao::Organizar(QObject* Owner, const std::string& DatabaseName, const std::string& SessionName,
                                    const std::string& Diretorio, const std::string& ArquivoLog,
                                    std::string& Resultado) {
  OrganizarDB(Owner, DatabaseName, SessionName, Diretorio, ArquivoLog, Resultado);
}

void ManutencaoDBEstacao::AutoCorrecao(const engine::EngineError& E) { AutoCorrecaoDB(E); }

int ManutencaoDBEstacao::ReconectarServidor() { return ReconectarServidorDB(); }

void InstalarManutencaoDB() {
  static ManutencaoDBEstacao estacao;
  colaboradores::ManutencaoDB.Instalar(estacao);
}
