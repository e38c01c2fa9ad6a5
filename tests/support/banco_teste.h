#pragma once
// Shared pieces of the tests that work on a station's database: the database server's ports
// moved to free ones, the station's folders and credentials, its own database opened as a server
// in a temporary folder, scripted dialog answers, and a session that can lose its connection on
// demand. Tests in other folders include this file by its path.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "database/manutencao_db.h"
#include "database/portas_servidor_db.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/untCriptografia.h"
#include "foundation/untDialog.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/untSalvarLogTxt.h"
#include "foundation/windows1252.h"
#include "platform/engine/local_session.h"
#include "tests/support/manutencao_db_teste.h"
#include "tests/support/portas_db_teste.h"
#include "tests/support/respondedor_dialogo.h"
#include "tests/support/server_fixture.h"
#include "tests/support/temp_dir.h"

inline const std::string kChaveTeste = "chave de teste";

// The station's database upkeep, as the program's wiring installs it, in every test program that
// works on a database (before anything of it runs).
inline const bool kManutencaoDBInstalada = (InstalarManutencaoDB(), true);

// The station's log and database folder inside a test's folder.
inline void UsarPastaTeste(const TempDir& dir) {
  gloArquivoLog = dir.file("zaltor.log");
  gloDiretorioDB = dir.file("Data") + "/";
}

// The database credentials of a test station that serves its own database.
inline void UsarCredenciaisBancoTeste() {
  gloSenhaCriptografiaDB = "senha-cripto";
  gloUsuarioDB = "zaltor";
  gloSenhaUsuarioDB = "senha-do-usuario";
  gloNomeDB = "zaltor";
}

// The credentials of the test database server (ServerFixture) as the station's, so that the
// station and that server log into each other.
inline void UsarCredenciaisServidorTeste() {
  gloSenhaCriptografiaDB = ServerFixture::kEncryption;
  gloUsuarioDB = ServerFixture::kUser;
  gloSenhaUsuarioDB = ServerFixture::kPassword;
  gloNomeDB = ServerFixture::kDatabase;
}

// Opens the station's own database as every station does at start: a server of pasta
// (gloDiretorioDB when empty) named servidor, with the credentials of the globals and the session
// gloSessaoServidor, running the statements of script under chave. InicializaDB's result.
inline std::string AbrirBancoEstacao(const std::string& servidor, const std::string& chave,
                                     const std::vector<std::string>& script = {}, const std::string& pasta = "") {
  std::string r;
  InicializaDB(nullptr, true, 0, true, 5, PortaAdminDB(), PortaPrincipalDB(), gloArquivoLog,
               pasta.empty() ? gloDiretorioDB : pasta, gloSenhaCriptografiaDB, servidor, gloUsuarioDB,
               gloSenhaUsuarioDB, gloNomeDB, "", gloSessaoServidor, servidor, chave, script, r);
  return r;
}

// Connects a client station to the database server of 127.0.0.1 with the credentials of the
// globals and the session gloSessaoCliente, as a client station does at start. InicializaDB's
// result.
inline std::string ConectarBancoCliente() {
  std::string r;
  InicializaDB(nullptr, false, 0, false, 5, PortaAdminDB(), PortaPrincipalDB(), gloArquivoLog, "",
               gloSenhaCriptografiaDB, "127.0.0.1", gloUsuarioDB, gloSenhaUsuarioDB, gloNomeDB, "", gloSessaoCliente,
               "127.0.0.1", ChaveDados, {}, r);
  return r;
}

// The test station "PC" serving its own database from a test's folder.
inline void UsarEstacaoServidorPC(const TempDir& dir) {
  UsarPastaTeste(dir);
  UsarCredenciaisBancoTeste();
  gloEstacaoServidor = true;
  gloSessaoServidor = "sesServidor_PC";
}

// This computer's name, as the station takes it.
inline std::string NomeComputadorTeste() {
  std::string nome;
  ObterNomeComputador(nome);
  return nome;
}

// Answers the program's dialogs for a test: each question is kept in pedidos and shown to
// *aoPerguntar (when set) before the answer, which comes from respostas in order, "mrOk" once it
// is empty. The fixture takes the responder away in its TearDown.
inline void ResponderDialogos(std::vector<PedidoDialogo>& pedidos, std::deque<std::string>& respostas,
                              const std::function<void(const PedidoDialogo&)>* aoPerguntar = nullptr) {
  DefinirRespondedorDialogo([&pedidos, &respostas, aoPerguntar](const PedidoDialogo& p) {
    pedidos.push_back(p);
    if (aoPerguntar && *aoPerguntar) (*aoPerguntar)(p);
    if (respostas.empty()) return std::string("mrOk");
    std::string resposta = respostas.front();
    respostas.pop_front();
    return resposta;
  });
}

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
  int perdasAtivacao = 0;  // lost-connection errors activate raises before it works
  int perdasExecucao = 0;  // lost-connection errors execute raises before it works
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
    UsarEstacaoServidorPC(dir);
    gloSessaoCliente = "sesClient_PC";
  }
  void TearDown() override {
    std::string r;
    InicializaDB(nullptr, true, 1, r);
    Rotinas() = {};
    SubstituirOrganizarDB(nullptr);
    SubstituirAutoCorrecaoDB(nullptr);
    SubstituirReconectarServidorDB(nullptr);
    engine::setRemoteSessionFactory(nullptr);
    EXPECT_EQ(gloDBOcupado.load(), 0);
    EXPECT_EQ(gloConsultaAtiva.load(), 0);
  }

  std::string abrirServidor(const std::vector<std::string>& script = {}, const std::string& pasta = "") {
    return AbrirBancoEstacao("PC", kChaveTeste, script, pasta);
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

  PortasDBTeste portasLivres;
  TempDir dir;
};
