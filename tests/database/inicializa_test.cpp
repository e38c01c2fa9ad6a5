// InicializaDB: opening as server and as client, the schema run, closing, and every failure.
#include <sys/wait.h>
#include <unistd.h>

#include "platform/engine/server_configuration.h"
#include "tests/support/banco_teste.h"
#include "tests/support/manutencao_db_teste.h"

namespace {

namespace fs = std::filesystem;

// The server's configuration file, except that the step of one name fails ("users", "addUser",
// "removeUser", "databases", "addDatabase", "setRights").
class ConfiguracaoComPassoFalho : public engine::ServerConfiguration {
 public:
  ConfiguracaoComPassoFalho(const std::string& arquivo, std::string passo)
      : ServerConfiguration(arquivo), passo_(std::move(passo)) {}
  // Each override checks for the failure before it calls the real step, so a failing step leaves
  // the configuration as it was.
  std::vector<engine::ServerUser> users() const override {
    falharSe("users");
    return ServerConfiguration::users();
  }
  void addUser(const std::string& name, const std::string& password, const std::string& description,
               bool administrator, int maxConnections) override {
    falharSe("addUser");
    ServerConfiguration::addUser(name, password, description, administrator, maxConnections);
  }
  void removeUser(const std::string& name) override {
    falharSe("removeUser");
    ServerConfiguration::removeUser(name);
  }
  std::vector<engine::ServerDatabase> databases() const override {
    falharSe("databases");
    return ServerConfiguration::databases();
  }
  void addDatabase(const std::string& name, const std::string& description, const std::string& folder) override {
    falharSe("addDatabase");
    ServerConfiguration::addDatabase(name, description, folder);
  }
  void setRights(const std::string& database, const std::string& user, unsigned rights) override {
    falharSe("setRights");
    ServerConfiguration::setRights(database, user, rights);
  }

 private:
  // The names are compared by content. A name that matches no step makes nothing fail.
  void falharSe(const char* passo) const {
    if (passo_ == passo)
      throw engine::EngineError(engine::kConfigurationError, std::string("Simulated failure of the step ") + passo);
  }
  std::string passo_;
};

// The engine the next InicializaDB sets up, with a configuration whose step of that name fails.
void usarEngineComPassoFalho(const std::string& passo) {
  // The name is captured by value because the factory runs later, when InicializaDB opens the
  // engine and this function has already returned.
  gloDBEngine = std::make_unique<engine::Engine>([passo](const std::string& arquivo) {
    return std::make_unique<ConfiguracaoComPassoFalho>(arquivo, passo);
  });
}

// Covers the life of the station's global engine, session, database and queries. abrirServidor and
// abrirCliente fill them, fechar empties them, and each test checks both the answer and what is
// left in the globals, the folder and the log.
class DbInicializa : public BancoTeste {
 protected:
  void SetUp() override {
    BancoTeste::SetUp();
    // Nothing here listens or connects (this program has no network side): the ports are only
    // carried into the engine's and the remote session's settings, and two distinct ones show
    // that each lands in its place.
    portasLivres.Apontar(40001, 40002);
  }
  std::string abrirCliente() {
    std::string r;
    // The third argument is the mode: 0 opens, 1 closes and 2 activates again. The admin port
    // comes before the main one, and the empty list means that no schema lines are run.
    InicializaDB(nullptr, false, 0, false, 5, PortaAdminDB(), PortaPrincipalDB(), gloArquivoLog, gloDiretorioDB,
                 "senha-cripto", "SRV", "zaltor", "senha-do-usuario", "zaltor", "", gloSessaoCliente, "SRV",
                 kChaveTeste, {}, r);
    return r;
  }
  std::string fechar() {
    std::string r;
    InicializaDB(nullptr, true, 1, r);
    return r;
  }
};

// One full cycle of open, close and open again, with the files each step creates or removes.
TEST_F(DbInicializa, ServerOpensWithItsFilesUsersAndQueries) {
  ASSERT_EQ(abrirServidor(), "True");
  EXPECT_TRUE(fs::exists(gloDiretorioDB + "zaltor.1zt"));
  EXPECT_TRUE(fs::exists(gloDiretorioDB + "zaltor.lck"));
  ASSERT_TRUE(fs::exists(gloDiretorioDB + "zaltor.scf"));
  // The configuration file holds the user, but the password must not be readable in it.
  EXPECT_EQ(readFileBytes(gloDiretorioDB + "zaltor.scf").find("senha-do-usuario"), std::string::npos);

  auto& config = gloDBEngine->serverConfiguration();
  const auto users = config.users();
  // Exactly one user: the station's own has been added and the "Admin" account has been removed.
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].name, "zaltor");
  EXPECT_TRUE(users[0].administrator);
  EXPECT_EQ(users[0].maxConnections, 100);
  EXPECT_TRUE(config.verifyPassword("zaltor", "senha-do-usuario"));
  EXPECT_EQ(config.rights("zaltor", "zaltor"), engine::kAllRights);
  // Two different numbers, so ports passed in the wrong order would show here.
  EXPECT_EQ(gloDBEngine->settings().mainPort, 40001);
  EXPECT_EQ(gloDBEngine->settings().adminPort, 40002);

  EXPECT_EQ(gloDBSession->name(), "sesServidor_PC");
  EXPECT_FALSE(gloDBSession->remote());
  ASSERT_TRUE(gloDBDatabase && gloDBDatabase->connected());
  // Pointers to the global owners, so that the loop can check whether each query exists before it
  // looks inside.
  const std::pair<std::unique_ptr<engine::Query>*, const char*> queries[] = {
      {&gloDBQuery, "gloDBQuery"},     {&gloDBQuery1, "gloDBQuery1"},
      {&gloDBQuery2, "gloDBQuery2"},   {&gloDBQuery3, "gloDBQuery3"},
      {&gloDBQuery4, "gloDBQuery4"},   {&gloDBQuery5, "gloDBQuery5"},
      {&gloDBQuery6, "gloDBQuery6"},   {&gloDBQuery7, "gloDBQuery7"},
      {&gloDBQuery8, "gloDBQuery8"},   {&gloDBQuery9, "gloDBQuery9"},
      {&gloDBQuery10, "gloDBQuery10"}, {&gloDBQueryTimerReserva, "gloDBQueryTimerReserva"},
  };
  for (const auto& [q, name] : queries) {
    ASSERT_TRUE(*q) << name;
    EXPECT_EQ((*q)->name(), name);
    EXPECT_EQ((*q)->sessionName(), "sesServidor_PC");
    EXPECT_EQ((*q)->databaseName(), "zaltor");
  }

  EXPECT_EQ(fechar(), "True");
  // Closing a server removes its lock and its configuration and leaves only the data. The next
  // opening therefore has to build the users and rights anew.
  EXPECT_FALSE(fs::exists(gloDiretorioDB + "zaltor.lck"));
  EXPECT_FALSE(fs::exists(gloDiretorioDB + "zaltor.scf"));
  EXPECT_TRUE(fs::exists(gloDiretorioDB + "zaltor.1zt"));
  EXPECT_FALSE(gloDBQuery || gloDBQueryTimerReserva || gloDBSession || gloDBDatabase || gloDBEngine);
  EXPECT_EQ(abrirServidor(), "True");  // and opens again
}

// A second station on the same machine (the demo's scan server and client) serves on the one
// local address its settings give; a station without the setting serves on every address.
TEST_F(DbInicializa, ServerListensOnTheStationsAddressWhenTheSettingsGiveOne) {
  for (const std::string endereco : {"127.0.0.2", ""}) {
    SCOPED_TRACE(endereco);
    // The second turn writes a file that lacks the setting altogether, which must leave both
    // addresses empty.
    writeFileBytes(dir.file("zaltor.conf"), endereco.empty() ? "[banco]\n" : "[estacao]\nendereco=" + endereco + "\n");
    setenv("ZALTOR_CONF", dir.file("zaltor.conf").c_str(), 1);
    ASSERT_EQ(abrirServidor(), "True");
    EXPECT_EQ(gloDBEngine->settings().mainAddress, endereco);
    EXPECT_EQ(gloDBEngine->settings().adminAddress, endereco);
    // Closed at the end of each turn, so that the next opening sets up an engine from the new
    // settings.
    EXPECT_EQ(fechar(), "True");
  }
  // The variable belongs to the whole process, and later tests would otherwise read this test's
  // file.
  unsetenv("ZALTOR_CONF");
}

// The schema lines run at every start, so they must be repeatable, and the upkeep follows once
// when the last line has worked at its first try.
TEST_F(DbInicializa, SchemaListRunsAtEveryOpenAndUpkeepFollows) {
  std::vector<std::string> chamadas;
  SubstituirOrganizarDB([&](QObject*, const std::string& db, const std::string& sessao,
                                     const std::string& pasta, const std::string& arquivoLog, std::string&) {
    chamadas.push_back(db + "|" + sessao + "|" + pasta + "|" + arquivoLog);
  });
  // Each line guards itself with IF NOT EXISTS or WHERE NOT EXISTS. Without the guard on the
  // INSERT the second opening would repeat it.
  const std::vector<std::string> script = {
      "CREATE TABLE IF NOT EXISTS tab_regra (reg_codigo INTEGER, reg_versao INTEGER, PRIMARY KEY (reg_codigo) "
      "COMPRESS NONE);",
      "ALTER TABLE tab_regra ADD IF NOT EXISTS par_codigo INTEGER;",
      "CREATE INDEX IF NOT EXISTS ix_par_reg ON tab_regra(par_codigo);",
      "INSERT INTO tab_regra(reg_codigo, reg_versao) SELECT 1, 7 WHERE NOT EXISTS (SELECT 1 FROM tab_regra);",
  };
  ASSERT_EQ(abrirServidor(script), "True");
  ASSERT_EQ(chamadas.size(), 1u);
  EXPECT_EQ(chamadas[0], "zaltor|sesServidor_PC|" + gloDiretorioDB + "|" + gloArquivoLog);
  // The schema run borrows this query and must hand it back without a statement.
  EXPECT_EQ(gloDBQuery->sql(), "");

  ASSERT_EQ(fechar(), "True");
  ASSERT_EQ(abrirServidor(script), "True");
  EXPECT_EQ(chamadas.size(), 2u);
  // Two runs of the script, and still a single row.
  EXPECT_EQ(cru("SELECT COUNT(*) FROM tab_regra").rows[0][0], engine::Value(std::int64_t{1}));

  // No script, or only blanks: nothing runs.
  ASSERT_EQ(fechar(), "True");
  // Blank lines count as no script at all, so the upkeep is not called and the count stays at two.
  ASSERT_EQ(abrirServidor({" ", ""}), "True");
  EXPECT_EQ(chamadas.size(), 2u);
}

TEST_F(DbInicializa, SchemaRunAndItsUpkeepCommitWithoutWaitingForTheDiskUntilTheEnd) {
  // The upkeep after the last line sees how the run commits: without waiting for the disk.
  std::int64_t durante = -1;
  // SQLite keeps this setting per connection, so it is read from inside the hook, while the run is
  // still under way.
  SubstituirOrganizarDB(
      [&](auto&&...) { durante = std::get<std::int64_t>(cru("PRAGMA synchronous").rows[0][0]); });
  ASSERT_EQ(abrirServidor({"CREATE TABLE IF NOT EXISTS tab_x (x_codigo INTEGER, PRIMARY KEY (x_codigo) COMPRESS NONE);",
                           "INSERT INTO tab_x (x_codigo) VALUES (1);"}),
            "True");
  EXPECT_EQ(durante, 1);  // NORMAL
  // Afterwards every commit waits again, and the run's rows are there.
  EXPECT_EQ(cru("PRAGMA synchronous").rows[0][0], engine::Value(std::int64_t{2}));
  EXPECT_EQ(cru("SELECT COUNT(*) FROM tab_x").rows[0][0], engine::Value(std::int64_t{1}));
}

// The first line works, the second fails, is tried once more after repair and upkeep, fails again
// and ends the run. The third is never reached.
TEST_F(DbInicializa, SchemaLineRetriedAfterUpkeepThenStops) {
  int organizados = 0;
  std::vector<int> reparados;
  SubstituirOrganizarDB([&](auto&&...) { ++organizados; });
  SubstituirAutoCorrecaoDB([&](const engine::EngineError& e) { reparados.push_back(e.number()); });
  const std::vector<std::string> script = {
      "CREATE TABLE IF NOT EXISTS t1 (a INTEGER);",
      "INSERT INTO tab_nenhuma VALUES('segredo');",
      "CREATE TABLE IF NOT EXISTS t2 (a INTEGER);",
  };
  const std::string r = abrirServidor(script);
  // The caller's message names the cause without the statement. Only the log adds the line, in
  // brackets and enciphered.
  EXPECT_EQ(r,
            "Erro criando/alterando tabelas e indices no banco de dados \"zaltor\": Engine Error # 20001 no such "
            "table: tab_nenhuma");
  EXPECT_EQ(organizados, 1);  // before the second try only
  // One repair for two failures. The number is the base for SQLite's errors plus its general error
  // code 1, which is the 20001 of the message.
  EXPECT_EQ(reparados, std::vector<int>{engine::kSqliteErrorBase + 1});
  // Only the query that ran the schema is given up. The others, the session and the database stay
  // usable, as the checks below rely on.
  EXPECT_FALSE(gloDBQuery);
  EXPECT_TRUE(gloDBQuery1);
  const std::string texto = log();
  EXPECT_NE(texto.find("INICIALIZADB=> " + r + " [" + CriptografarSQL(script[1], kChaveTeste) + "] "),
            std::string::npos)
      << texto;
  EXPECT_EQ(texto.find("segredo"), std::string::npos);
  // One of the two tables exists: t1 was kept although a later line failed. The script is not one
  // unit, unlike a batch sent through alterar.
  EXPECT_EQ(cru("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('t1', 't2')").rows[0][0],
            engine::Value(std::int64_t{1}));

  // The start-up then opens once more, without closing first.
  ASSERT_EQ(abrirServidor({"CREATE TABLE IF NOT EXISTS t2 (a INTEGER);"}), "True");
  ASSERT_TRUE(gloDBQuery);
  // The second opening has made the missing query again.
  EXPECT_EQ(gloDBQuery->sessionName(), "sesServidor_PC");
  EXPECT_EQ(alterar("INSERT INTO t2 VALUES(1)"), "True");
}

// Neither a retry nor a repair can pair a quote, so this failure stops the run at once, without
// the second try that an engine error gets.
TEST_F(DbInicializa, SchemaLineWhoseQuotesDoNotPairStopsTheRunUnsent) {
  int organizados = 0, reparos = 0;
  SubstituirOrganizarDB([&](auto&&...) { ++organizados; });
  SubstituirAutoCorrecaoDB([&](const engine::EngineError&) { ++reparos; });
  const std::string r =
      abrirServidor({"CREATE TABLE IF NOT EXISTS t1 (a INTEGER);", "INSERT INTO t1 VALUES(1) -- o d'outro",
                     "INSERT INTO t1 VALUES('x);", "CREATE TABLE IF NOT EXISTS t2 (a INTEGER);"});
  EXPECT_EQ(
      r,
      "Erro criando/alterando tabelas e indices no banco de dados \"zaltor\": Instrução recusada: aspas sem par a "
      "partir da posição 23; nada foi enviado ao banco de dados.");
  EXPECT_NE(log().find("INICIALIZADB=> " + r), std::string::npos);
  EXPECT_EQ(log().find("'x"), std::string::npos);
  // Neither counter ever goes down, so a sum of zero means that both hooks stayed unused.
  EXPECT_EQ(organizados + reparos, 0);
  // The row comes from the second line, whose only single quote stands in a comment and is no
  // reason to refuse it. The line after it was not sent, and t2 was never reached.
  EXPECT_EQ(cru("SELECT COUNT(*) FROM t1").rows[0][0], engine::Value(std::int64_t{1}));
  EXPECT_EQ(cru("SELECT COUNT(*) FROM sqlite_master WHERE name = 't2'").rows[0][0], engine::Value(std::int64_t{0}));
}

TEST_F(DbInicializa, SchemaLineThatWorksAfterUpkeepGoesOn) {
  int organizados = 0;
  // The hook refers to this variable, so changing it later changes which table the next upkeep
  // creates.
  std::string tabelaQueFalta = "t_reparada";
  SubstituirOrganizarDB([&](auto&&...) {
    ++organizados;
    // This makes the second try succeed: the table the line needs exists by then.
    gloDBSession->execute("zaltor", "CREATE TABLE IF NOT EXISTS " + tabelaQueFalta + " (a INTEGER)");
  });
  ASSERT_EQ(abrirServidor({"INSERT INTO t_reparada VALUES(1);"}), "True");
  EXPECT_EQ(organizados, 1);  // the last line needed a second try: no upkeep at the end
  ASSERT_EQ(fechar(), "True");
  // t_reparada is already in the database file, so a new name is needed to make the first try fail
  // again.
  tabelaQueFalta = "t_nova";
  // The last line now works at once, so this opening calls the upkeep twice, after the failed try
  // and at the end: 1 + 2 = 3.
  ASSERT_EQ(abrirServidor({"INSERT INTO t_nova VALUES(1);", "SELECT 1"}), "True");
  EXPECT_EQ(organizados, 3);  // once for the retry, once at the end
}

// The lock must hold between processes, so the second opening is made by a real child process,
// while the parent's server keeps running.
TEST_F(DbInicializa, OneFolderIsServedByOneProcess) {
  ASSERT_EQ(abrirServidor(), "True");
  const std::string saida = dir.file("filho.txt");
  const pid_t filho = fork();
  if (filho == 0) {
    // The globals were copied with the process; this one opens anew on the same folder.
    gloDBEngine.release();
    // Released and not reset: a destructor run in the child would close the session it inherited
    // and could remove files that the parent still uses.
    gloDBSession.release();
    gloDBDatabase.release();
    std::string r;
    InicializaDB(nullptr, true, 0, false, 5, PortaAdminDB(), PortaPrincipalDB(), "", gloDiretorioDB, "senha-cripto",
                 "PC", "zaltor", "outra-senha", "zaltor", "", "sesServidor_PC", "PC", kChaveTeste, {}, r);
    // The child's memory is its own, so its answer travels back through a file.
    writeFileBytes(saida, r);
    // Leaves without running exit handlers or the rest of the test program, which would otherwise
    // continue twice.
    _exit(0);
  }
  int status = 0;
  // The answer is complete only after the child has ended.
  ASSERT_EQ(waitpid(filho, &status, 0), filho);
  const std::string r = readFileBytes(saida);
  EXPECT_TRUE(r.starts_with("Erro ativando engine do servidor \"PC\": Engine Error # 21001 ")) << r;
  // The running server kept its lock and its configuration.
  EXPECT_TRUE(fs::exists(gloDiretorioDB + "zaltor.lck"));
  // The child came with another password. That the old one still works shows that it was turned
  // away before it could write the configuration.
  EXPECT_TRUE(gloDBEngine->serverConfiguration().verifyPassword("zaltor", "senha-do-usuario"));
  EXPECT_EQ(alterar("CREATE TABLE t (a INTEGER)"), "True");
}

// Every step of a server opening is made to fail in turn. Each failure must give its own message,
// log it, leave no connected database and return the busy counter to zero.
TEST_F(DbInicializa, EveryServerFailureHasItsMessage) {
  struct Caso {
    const char* nome;
    // Runs just before the opening and sets up the failure, given the folder that opening will
    // use.
    std::function<void(const std::string& pasta)> preparar;
    std::string inicio;
    // Whether the failure must also have released the engine. False only means that this is not
    // checked.
    bool engineLiberada;
  };
  // Declared outside the table because the session has to stay alive while the opening runs.
  std::unique_ptr<engine::LocalSession> ocupante;
  const Caso casos[] = {
      {"pasta", [&](const std::string&) { writeFileBytes(dir.file("arquivo"), "x"); },
       "Erro criando diretório \"" + dir.file("arquivo") + "/Data/\"", false},
      {"usuarios", [](const std::string&) { usarEngineComPassoFalho("users"); },
       "Erro listando usuários do banco de dados: Engine Error # 21010 ", true},
      {"adicionar", [](const std::string&) { usarEngineComPassoFalho("addUser"); },
       "Erro adicionando usuário \"zaltor\" no banco de dados: Engine Error # 21010 ", true},
      {"remover", [](const std::string&) { usarEngineComPassoFalho("removeUser"); },
       "Erro removendo usuário \"Admin\" do banco de dados: Engine Error # 21010 ", true},
      {"bancos", [](const std::string&) { usarEngineComPassoFalho("databases"); },
       "Erro listando bancos de dados: Engine Error # 21010 ", true},
      {"inserir", [](const std::string&) { usarEngineComPassoFalho("addDatabase"); },
       "Erro inserindo banco de dados \"zaltor\": Engine Error # 21010 ", true},
      {"relacionar", [](const std::string&) { usarEngineComPassoFalho("setRights"); },
       "Erro relacionando usuário \"zaltor\" ao banco de dados \"zaltor\": Engine Error # 21010 ", true},
      {"sessao",
       [&](const std::string& pasta) {
         // An active session that already has the station's name, so the server's own cannot be
         // activated.
         ocupante = std::make_unique<engine::LocalSession>("sesServidor_PC", pasta);
         ocupante->activate();
       },
       "Erro ativando sessão \"sesServidor_PC\" no servidor \"PC\": Engine Error # 21011 ", false},
      {"conectar",
       [](const std::string& pasta) {
         fs::create_directories(pasta);
         // A file of the right name whose content is no database, so the engine starts and the
         // connection fails.
         writeFileBytes(pasta + "zaltor.1zt", std::string(4096, 'z'));
         SubstituirAutoCorrecaoDB([](const engine::EngineError&) {});  // a repair that does not help
       },
       "Erro conectando o banco de dados \"zaltor\": Engine Error # 12036 ", true},
  };
  for (const auto& caso : casos) {
    // The first case puts the folder below an ordinary file, where no directory can be created.
    // The others get a folder each, so nothing left by one case helps or disturbs the next.
    const std::string pasta =
        std::string(caso.nome) == "pasta" ? dir.file("arquivo") + "/Data/" : dir.file(caso.nome) + "/Data/";
    caso.preparar(pasta);
    fs::remove(gloArquivoLog);
    const std::string r = abrirServidor({}, pasta);
    // Frees the session name again for the cases that follow.
    ocupante.reset();
    EXPECT_TRUE(r.starts_with(caso.inicio)) << caso.nome << ": " << r;
    EXPECT_NE(log().find("INICIALIZADB=> " + r), std::string::npos) << caso.nome;
    if (caso.engineLiberada) {
      EXPECT_FALSE(gloDBEngine) << caso.nome;
    }
    EXPECT_FALSE(gloDBDatabase && gloDBDatabase->connected()) << caso.nome;
    EXPECT_EQ(gloDBOcupado.load(), 0);
    // Closing must also work after an opening that stopped halfway, and it clears the globals for
    // the next case.
    EXPECT_EQ(fechar(), "True");
  }
}

// The client is tested without a network: the factory records the settings it is asked for and
// returns a session that works on a local folder in place of the server's.
TEST_F(DbInicializa, ClientOpensARemoteSession) {
  TempDir servidor;
  std::vector<engine::RemoteSettings> pedidos;
  SessaoRoteirizada* ultima = nullptr;
  engine::setRemoteSessionFactory([&](const engine::RemoteSettings& s) -> std::unique_ptr<engine::Session> {
    pedidos.push_back(s);
    auto sessao = std::make_unique<SessaoRoteirizada>(s.sessionName, servidor.path().string() + "/");
    // Taken before the ownership passes to the layer. The pointer follows the newest session,
    // because the factory sets it each time it is called.
    ultima = sessao.get();
    return sessao;
  });
  gloEstacaoServidor = false;
  ASSERT_EQ(abrirCliente(), "True");
  ASSERT_EQ(pedidos.size(), 1u);
  const auto& s = pedidos[0];
  EXPECT_EQ(s.sessionName, "sesClient_PC");
  EXPECT_EQ(s.host, "SRV");
  // The client connects to the main port, not to the admin one.
  EXPECT_EQ(s.port, 40001);
  EXPECT_TRUE(s.encrypted);
  EXPECT_EQ(s.encryptionPassword, "senha-cripto");
  EXPECT_EQ(s.user, "zaltor");
  EXPECT_EQ(s.password, "senha-do-usuario");
  EXPECT_EQ(s.timeoutSeconds, 5);
  EXPECT_TRUE(s.pingEnabled);
  // A client sets up an engine that serves nothing, has no database object of its own and takes no
  // lock in the folder.
  EXPECT_FALSE(gloDBEngine->isServer());
  EXPECT_FALSE(gloDBDatabase);
  EXPECT_FALSE(fs::exists(gloDiretorioDB + "zaltor.lck"));
  EXPECT_EQ(gloDBQuery7->sessionName(), "sesClient_PC");

  // The layer's statements go through the remote session.
  ASSERT_EQ(alterar("CREATE TABLE t (nome VARCHAR(10)); INSERT INTO t VALUES('ANA')"), "True");
  ASSERT_EQ(consultar("SELECT * FROM t", gloDBQuery7.get()), "True");
  EXPECT_EQ(gloDBQuery7->fieldByName("nome").asString(), "ANA");
  // At least one execution for the batch and one for the query, so neither went around the remote
  // session.
  EXPECT_GE(ultima->execucoes, 2);

  // Re-activation (mode 2) brings the same session back.
  const int antes = ultima->ativacoes;
  std::string r;
  InicializaDB(nullptr, false, 2, r);
  EXPECT_EQ(r, "True");
  EXPECT_EQ(ultima->ativacoes, antes + 1);
  EXPECT_TRUE(gloDBSession->active());

  // Closing a client leaves the folder's files alone.
  fs::create_directories(gloDiretorioDB);
  // A file that is not the client's, as when a server works in the same folder. Only a server may
  // remove it on closing.
  writeFileBytes(gloDiretorioDB + "zaltor.scf", "de outro");
  EXPECT_EQ(fechar(), "True");
  EXPECT_TRUE(fs::exists(gloDiretorioDB + "zaltor.scf"));

  // The keep-alive ping comes every 30 to 58 seconds.
  int menor = 100, maior = 0;
  // The interval differs between openings, so sixty of them are sampled. The starting values lie
  // outside the range, so the first sample replaces both.
  for (int i = 0; i < 60; ++i) {
    ASSERT_EQ(abrirCliente(), "True");
    menor = std::min(menor, pedidos.back().pingIntervalSeconds);
    maior = std::max(maior, pedidos.back().pingIntervalSeconds);
  }
  EXPECT_GE(menor, 30);
  EXPECT_LE(maior, 58);
  // Proves that the interval varies. A fixed value inside the range would pass the two checks
  // before it.
  EXPECT_LT(menor, maior);
}

TEST_F(DbInicializa, ClientSessionFailures) {
  TempDir servidor;
  // The factory reads both variables when it makes a session, so a change applies from the next
  // opening on.
  int perdas = 0;
  bool falhar = false;
  engine::setRemoteSessionFactory([&](const engine::RemoteSettings& s) -> std::unique_ptr<engine::Session> {
    auto sessao = std::make_unique<SessaoRoteirizada>(s.sessionName, servidor.path().string() + "/");
    sessao->perdasAtivacao = perdas;
    sessao->falharAtivacao = falhar;
    return sessao;
  });
  perdas = 1;  // a lost connection while activating counts as done
  EXPECT_EQ(abrirCliente(), "True");
  perdas = 0;
  falhar = true;
  std::string r = abrirCliente();
  // A refusal, unlike a lost connection, is reported to the caller with the session's own text.
  EXPECT_EQ(r,
            "Erro ativando sessão \"sesClient_PC\" no servidor \"SRV\": Engine Error # 20014 servidor recusou a "
            "conexão");
  EXPECT_NE(log().find("INICIALIZADB=> " + r), std::string::npos);
  // With no factory a remote session cannot be made at all, and this has to come back as a message
  // like the other failures.
  engine::setRemoteSessionFactory(nullptr);
  r = abrirCliente();
  EXPECT_TRUE(r.starts_with("Erro ativando sessão \"sesClient_PC\" no servidor \"SRV\": Engine Error # 21007 ")) << r;
}

}  // namespace
