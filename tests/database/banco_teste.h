#pragma once
// Shared pieces of the database-layer tests: the database server's ports moved to free ones, a
// station database opened as a server in a temporary folder, and a session that can lose its
// connection on demand. Tests in other folders include this file by its path.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "local_session.h"
#include "portas_servidor_db.h"
#include "temp_dir.h"
#include "untBancoDadosDBISAM.h"
#include "untCriptografia.h"
#include "untSalvarLogTxt.h"
#include "windows1252.h"

inline const std::string kChaveTeste = "chave de teste";

// While it lives, the database server's ports are 0: a server a test opens listens on free ports
// the system picks, never on a station's, and a probe or a reconnect reaches only the server a
// test points it at with portas_db_testing::DefinirPortasServidorDB.
class PortasLivresDB {
 public:
  PortasLivresDB() { portas_db_testing::DefinirPortasServidorDB(0, 0); }
  ~PortasLivresDB() { portas_db_testing::DefinirPortasServidorDB(kPortaPrincipalPadraoDB, kPortaAdminPadraoDB); }
  PortasLivresDB(const PortasLivresDB&) = delete;
  PortasLivresDB& operator=(const PortasLivresDB&) = delete;
};

// A session standing where a remote one would: it passes everything to a local session over
// the same folder, counts what it is asked, and raises the lost-connection error when told to.
class SessaoRoteirizada : public engine::Session {
 public:
  SessaoRoteirizada(const std::string& nome, const std::string& pasta)
      : Session(nome), interna(nome + "_interna", pasta), pasta_(pasta) {}

  bool remote() const override { return true; }

  engine::LocalSession interna;
  int ativacoes = 0;
  int execucoes = 0;
  int perdasAtivacao = 0;    // lost-connection errors activate raises before it works
  int perdasExecucao = 0;    // lost-connection errors execute raises before it works
  bool falharAtivacao = false;
  std::function<void()> aoExecutar;

 protected:
  void doActivate() override {
    ++ativacoes;
    if (falharAtivacao) throw engine::EngineError(engine::kSqliteErrorBase + 14, "servidor recusou a conexão");
    if (perdasAtivacao > 0) {
      --perdasAtivacao;
      throw engine::lostConnectionError("SRV");
    }
    interna.activate();
    interna.attachDatabase("zaltor", pasta_);
  }
  void doDeactivate() override { interna.deactivate(); }
  engine::ResultSet doExecute(const std::string& database, const std::string& sql,
                              const std::vector<engine::Value>& params) override {
    ++execucoes;
    if (aoExecutar) {
      auto chamada = aoExecutar;  // the call may replace aoExecutar while it runs
      chamada();
    }
    if (perdasExecucao > 0) {
      --perdasExecucao;
      throw engine::lostConnectionError("SRV");
    }
    return interna.execute(database, sql, params);
  }

 private:
  std::string pasta_;
};

class BancoTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    gloArquivoLog = dir.file("zaltor.log");
    gloDiretorioDB = dir.file("Data") + "/";
    gloEstacaoServidor = true;
    gloSessaoServidor = "sesServidor_PC";
    gloSessaoCliente = "sesClient_PC";
    bd_testing::DefinirEsperaConexaoPerdida(150, 10);
  }
  void TearDown() override {
    std::string r;
    InicializaDB(nullptr, true, 1, r);
    DefinirRotinasManutencaoDB({});
    engine::setRemoteSessionFactory(nullptr);
    EXPECT_EQ(gloDBOcupado.load(), 0);
    EXPECT_EQ(gloConsultaAtiva.load(), 0);
  }

  std::string abrirServidor(const std::vector<std::string>& script = {}, const std::string& pasta = "") {
    std::string r;
    InicializaDB(nullptr, true, 0, true, 5, PortaAdminDB(), PortaPrincipalDB(), gloArquivoLog,
                 pasta.empty() ? gloDiretorioDB : pasta, "senha-cripto", "PC", "zaltor", "senha-do-usuario", "zaltor",
                 "", gloSessaoServidor, "PC", kChaveTeste, script, r);
    return r;
  }

  std::string alterar(const std::string& sql, int tentativas = 3) {
    std::string r;
    AlterarDB(nullptr, tentativas, "zaltor", gloArquivoLog, kChaveTeste, sql, r);
    return r;
  }

  std::string consultar(const std::string& sql, engine::Query* q) {
    std::string r;
    ConsultarDB(nullptr, sql, gloArquivoLog, "zaltor", kChaveTeste, q, r);
    return r;
  }

  // Reads stored values as they are, past the layer.
  engine::ResultSet cru(const std::string& sql) { return gloDBSession->execute("zaltor", sql); }

  std::string log() const {
    std::error_code ec;
    if (!std::filesystem::exists(gloArquivoLog, ec)) return {};
    return windows1252ToUtf8(readFileBytes(gloArquivoLog));
  }

  // Puts a scripted session where the station's session was.
  SessaoRoteirizada& trocarSessao() {
    auto s = std::make_unique<SessaoRoteirizada>("sesRoteiro", gloDiretorioDB);
    auto& ref = *s;
    gloDBSession = std::move(s);
    gloDBSession->activate();
    return ref;
  }

  PortasLivresDB portasLivres;
  TempDir dir;
};
