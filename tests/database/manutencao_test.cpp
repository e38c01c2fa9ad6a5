// Database upkeep and server availability on real database files and a real server on
// 127.0.0.1: folder clean-up and optimising, repairs by error number, the availability probe,
// the operator's reconnect question and the routines' outcomes when the server goes away.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "database/manutencao_db.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/untCriptografia.h"
#include "foundation/untDialog.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/untSalvarLogTxt.h"
#include "foundation/windows1252.h"
#include "platform/engine/server/remote_session.h"
#include "platform/engine/sqlite_connection.h"
#include "tests/support/banco_teste.h"
#include "tests/support/loopback_names.h"
#include "tests/support/os/scoped_end_throws.h"
#include "tests/support/relogio_falso.h"
#include "tests/support/respondedor_dialogo.h"
#include "tests/support/server_fixture.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Runs the upkeep, repair, availability and reconnect routines against real SQLite files in a
// temporary folder and against a server on loopback. A fixture fills the process-wide station
// settings and queues answers for dialogs. Each test then opens a server or client station, or
// leaves it closed on purpose, and calls the routine. Results are judged by the returned text
// ("True" for success), the files left behind, the dialogs recorded and the station log. Because
// that state is global, the settings must be in place before a station opens, and the station must
// be closed before the next test.
const std::string kChave = "chave de teste";

// Holds what every test shares: the folder, the dialog record and queue, and shortcuts that turn
// the routines' out-parameter into a return value. The settings live in globals, so a test that
// changes one relies on SetUp to put it back for the next.
class Manutencao : public ::testing::Test {
 protected:
  void SetUp() override {
    UsarPastaTeste(dir);
    UsarCredenciaisServidorTeste();
    gloSessaoServidor = "sesServidor_PC";
    gloSessaoCliente = "sesClient_PC";
    gloServidorDB = "127.0.0.1";
    gloEstacaoServidor = false;
    gloEstacaoIsolada = false;
    gloPermiteReconexao = true;
    // Starts at a value other than zero so that the reconnect test can see it being reset to 0
    // when the program ends.
    gloContadorPagina = 7;
    ChaveDados = kChave;
    InstalarRedeDB();
    // The responder works on these members directly, so a test can fill the answers or the
    // callback later, even between two calls. It must be removed before the members die, which
    // TearDown does.
    ResponderDialogos(pedidos, respostas, &aoPerguntar);
  }
  // Runs before the fixture's members are destroyed, so the folder, ports and dialog queue still
  // exist while the station is closed.
  void TearDown() override {
    std::string r;
    InicializaDB(nullptr, false, 1, r);
    // A test may have set a callback that captures its own local counter by reference. Left in
    // place, it would point at a dead variable.
    ServidorPerdidoDB() = nullptr;
    DefinirRespondedorDialogo(nullptr);
    // The busy counter has to be back at zero after every test, including those where a routine is
    // left by an exception. A routine that raises it without lowering it shows up here.
    EXPECT_EQ(gloDBOcupado.load(), 0);
  }

  // The role flag is set before opening, since this function serves the station's own folder.
  // Tests that need files in place first, or a schema list, set the flag and call
  // AbrirBancoEstacao themselves.
  std::string abrirServidor() {
    gloEstacaoServidor = true;
    return AbrirBancoEstacao("PC", kChave);
  }

  // The server must already be running, because its ports are asked for here. Apontar has to come
  // before InicializaDB: PortaAdminDB and PortaPrincipalDB are evaluated as its arguments and must
  // already give the fixture's ports. The result is "True" or the error text.
  std::string abrirCliente(const ServerFixture& servidor) {
    gloEstacaoServidor = false;
    portasLivres.Apontar(servidor.port(), servidor.adminPort());
    std::string r;
    InicializaDB(nullptr, false, 0, false, 5, PortaAdminDB(), PortaPrincipalDB(), gloArquivoLog, gloDiretorioDB,
                 gloSenhaCriptografiaDB, gloServidorDB, gloUsuarioDB, gloSenhaUsuarioDB, gloNomeDB, "",
                 gloSessaoCliente, gloServidorDB, kChave, {}, r);
    return r;
  }

  // The scan server's database with its presence row.
  static void prepararServidor(ServerFixture& servidor) {
    // The availability probe depends on this table: with the row it answers "True", and once the
    // row is deleted it answers "False". tab_r has a BLOB column for the routines that store and
    // fetch files.
    servidor.local().execute("zaltor", "CREATE TABLE tab_reserva (res_id INTEGER, res_computador VARCHAR(15))");
    servidor.local().execute("zaltor", "INSERT INTO tab_reserva VALUES (0, 'SRV')");
    servidor.local().execute("zaltor", "CREATE TABLE tab_r (a INTEGER, arq BLOB)");
  }

  // Goes through AlterarDB, which reports errors as text and brings in repair and reconnection.
  // Checks that need the plain engine use gloDBSession->execute instead, which throws EngineError.
  std::string alterar(const std::string& sql) {
    std::string r;
    AlterarDB(nullptr, 3, "zaltor", gloArquivoLog, kChave, sql, r);
    return r;
  }

  std::string disponibilidade(const std::string& servidor) {
    std::string r;
    ConsultarDisponibilidadeDB(nullptr, servidor, gloArquivoLog, kChave, r);
    return r;
  }

  // A log that does not exist reads as empty, so a test may delete it and later expect "" to prove
  // nothing was written. The file is Windows-1252, so it is converted to UTF-8 to compare with the
  // accented literals here.
  std::string log() const {
    std::error_code ec;
    if (!fs::exists(gloArquivoLog, ec)) return {};
    return windows1252ToUtf8(readFileBytes(gloArquivoLog));
  }

  PortasDBTeste portasLivres;
  RelogioFalso relogio;  // a lost connection's retry window passes without real waiting
  TempDir dir;
  // pedidos records each dialog shown, respostas supplies the answers, and aoPerguntar runs while
  // a question is open, which lets a test change the world at that moment, such as restarting the
  // server.
  std::vector<PedidoDialogo> pedidos;
  std::deque<std::string> respostas;
  std::function<void(const PedidoDialogo&)> aoPerguntar;
};

// Compared as a whole, so the wording, the quoted server address and the CRLF before the second
// sentence all matter.
const std::string kPergunta =
    "Falha de comunicação com o servidor de digitalização \"127.0.0.1\". Verifique sua conexão de rede e tente "
    "novamente, caso contrario a aplicação será finalizada.\r\nDeseja realizar uma nova tentativa?";

// ---------------------------------------------------------------------------------------------
// OrganizarDB

TEST_F(Manutencao, OrganizarKeepsTheEnginesFilesAndDeletesForeignOnes) {
  ASSERT_EQ(abrirServidor(), "True");
  ASSERT_EQ(alterar("CREATE TABLE tab_x (id INTEGER, nome VARCHAR(20))"), "True");
  ASSERT_EQ(alterar("INSERT INTO tab_x VALUES (1, 'ANA')"), "True");
  const fs::path pasta = gloDiretorioDB;
  fs::create_directories(pasta / "BackUp");
  // The files planted here each try a different rule: an unrelated name, a database extension
  // under another name, the database's name with an extra suffix, and an old copy inside BackUp.
  // The one ending in .danificado is a damaged file kept aside and must survive.
  writeFileBytes((pasta / "leiame.txt").string(), "x");
  writeFileBytes((pasta / "1antiga.1zt").string(), "x");
  writeFileBytes((pasta / "zaltor.1zt.bak").string(), "x");
  writeFileBytes((pasta / "BackUp" / "velha.1zk").string(), "x");
  writeFileBytes((pasta / "BackUp" / "zaltor.1zt.20240101-000000.danificado").string(), "guardado");
  fs::create_directories(pasta / "subpasta");
  // Without a write-ahead log at this point, finding it again after the clean-up would prove
  // nothing, so its presence is a precondition.
  ASSERT_TRUE(fs::exists(pasta / "zaltor.1zt-wal"));

  std::string r;
  OrganizarDB(nullptr, "zaltor", gloSessaoServidor, gloDiretorioDB, gloArquivoLog, r);
  EXPECT_EQ(r, "True");
  for (const char* foi : {"leiame.txt", "1antiga.1zt", "zaltor.1zt.bak", "BackUp/velha.1zk"})
    EXPECT_FALSE(fs::exists(pasta / foi)) << foi;
  for (const char* ficou : {"zaltor.1zt", "zaltor.1zt-wal", "zaltor.1zt-shm", "zaltor.lck", "zaltor.scf", "subpasta",
                            "BackUp/zaltor.1zt.20240101-000000.danificado"})
    EXPECT_TRUE(fs::exists(pasta / ficou)) << ficou;

  // The copy in BackUp is a whole database; the live one works on.
  ASSERT_TRUE(fs::exists(pasta / "BackUp" / "zaltor.1zk"));
  // Opens the copy on its own connection, without the station. The count of 1 shows that the row
  // inserted before the run reached the copy.
  engine::SqliteConnection copia((pasta / "BackUp" / "zaltor.1zk").string(), (pasta / "BackUp").string());
  EXPECT_EQ(copia.query("SELECT count(*) FROM tab_x").rows[0][0], engine::Value(std::int64_t{1}));
  EXPECT_EQ(alterar("INSERT INTO tab_x VALUES (2, 'BIA')"), "True");

  // A table file the engine does not know stops the run.
  writeFileBytes((pasta / "outra.2zt").string(), "x");
  // The error names the table by the file's stem in upper case, so outra.2zt gives "OUTRA".
  OrganizarDB(nullptr, "zaltor", gloSessaoServidor, gloDiretorioDB, gloArquivoLog, r);
  EXPECT_EQ(r, "Tabela \"OUTRA\" não existe.");
  EXPECT_EQ(log().find("OUTRA"), std::string::npos);  // not logged
}

// A database file with damaged pages, written by SQLite and then overwritten in the middle.
void criarBancoDanificado(const fs::path& pasta) {
  {
    // The inner block ends the session before the file is touched. Damaging it while a connection
    // is open would race with pages not yet written.
    engine::LocalSession s("sesDanificar", pasta.string());
    s.activate();
    s.attachDatabase("zaltor", pasta.string());
    s.execute("zaltor", "CREATE TABLE tab_p (id INTEGER PRIMARY KEY, texto VARCHAR(200))");
    s.execute("zaltor", "CREATE INDEX idx_p ON tab_p (texto)");
    // Makes 3000 distinct texts of 150 characters, zero-padded: at least 450,000 bytes before the
    // index is counted. That gives plenty of pages to damage and easily passes the size check
    // below.
    s.execute("zaltor",
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
              "INSERT INTO tab_p SELECT i, printf('%0150d', i * 7919) FROM n");
  }  // closing the last connection writes everything into the file
  const std::uintmax_t tamanho = fs::file_size(pasta / "zaltor.1zt");
  ASSERT_GT(tamanho, 40000u);
  std::fstream f(pasta / "zaltor.1zt", std::ios::in | std::ios::out | std::ios::binary);
  // Overwrites 600 bytes in every fifth page, starting at offset 12288 (page 4), then 32768 and so
  // on. The first three pages stay whole, so the file header remains readable. The bound leaves
  // out the last page, so the writes never lengthen the file.
  for (std::uintmax_t at = 4096 * 3; at + 4096 < tamanho; at += 4096 * 5) {
    f.seekp(static_cast<std::streamoff>(at + 8));
    const std::string lixo(600, '\x5A');
    f.write(lixo.data(), static_cast<std::streamsize>(lixo.size()));
  }
}

TEST_F(Manutencao, OrganizarReportsADamagedDatabaseAndKeepsTheFile) {
  const fs::path pasta = dir.file("Danificada");
  fs::create_directories(pasta);
  criarBancoDanificado(pasta);
  const std::string antes = readFileBytes((pasta / "zaltor.1zt").string());

  // An own session on an own folder keeps the damage away from the station's database. Its name is
  // the one passed to OrganizarDB below.
  engine::LocalSession sessao("sesOrganizar", pasta.string());
  sessao.activate();
  sessao.attachDatabase("zaltor", pasta.string());
  std::string r;
  OrganizarDB(nullptr, "zaltor", "sesOrganizar", pasta.string() + "/", gloArquivoLog, r);
  EXPECT_EQ(r, "A tabela \"ZALTOR\" está danificada e não foi possível otimizar.");
  EXPECT_NE(log().find("ORGANIZARDB=> A tabela \"ZALTOR\" está danificada"), std::string::npos) << log();
  EXPECT_TRUE(fs::exists(pasta / "zaltor.1zt"));
  // Equal bytes show that the failed optimisation rewrote nothing. The next check shows that no
  // copy of a damaged database was put in BackUp as if it were a good one.
  EXPECT_EQ(readFileBytes((pasta / "zaltor.1zt").string()), antes);
  EXPECT_FALSE(fs::exists(pasta / "BackUp" / "zaltor.1zk"));
}

TEST_F(Manutencao, OrganizarCannotMakeTheBackupFolder) {
  const fs::path pasta = dir.file("SemBackup");
  fs::create_directories(pasta);
  // A plain file under the folder's name makes creating the directory fail whatever rights the
  // user running the tests has.
  writeFileBytes((pasta / "BackUp").string(), "um arquivo no lugar da pasta");
  std::string r;
  // No session of this name is opened in the test, so the answer also shows that the folder is
  // dealt with before the database is needed.
  OrganizarDB(nullptr, "zaltor", "sesNenhuma", pasta.string() + "/", gloArquivoLog, r);
  EXPECT_EQ(r, "Erro criando diretório \"" + pasta.string() + "/BackUp/\"");
  EXPECT_NE(log().find("ORGANIZARDB=> " + r), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// AutoCorrecaoDB

TEST_F(Manutencao, DuplicateKeyRepairsOnlyThePrimaryIndex) {
  ASSERT_EQ(abrirServidor(), "True");
  ASSERT_EQ(alterar("CREATE TABLE tab_d (id AUTOINC, nome VARCHAR(10), PRIMARY KEY (id))"), "True");
  ASSERT_EQ(alterar("CREATE UNIQUE INDEX idx_nome ON tab_d (nome)"), "True");
  ASSERT_EQ(alterar("INSERT INTO tab_d (nome) VALUES ('A')"), "True");
  // An explicit id well above the automatic ones gives the repair a highest id of 40 to work from.
  ASSERT_EQ(alterar("INSERT INTO tab_d (id, nome) VALUES (40, 'B')"), "True");
  // Puts the counter far behind the highest id, 40. Any repair of the numbering then shows as a
  // change from 1.
  gloDBSession->execute("zaltor", "UPDATE sqlite_sequence SET seq = 1 WHERE name = 'tab_d'");
  auto contador = [] {
    return std::get<std::int64_t>(
        gloDBSession->execute("zaltor", "SELECT seq FROM sqlite_sequence WHERE name = 'tab_d'").rows[0][0]);
  };
  // Runs the statement, encrypted as the engine is given it here, and hands back the error so that
  // the test can pass a real one to AutoCorrecaoDB. If the statement succeeds, the test is marked
  // failed and the error returned has number 0, which no later check accepts.
  auto erroDe = [](const std::string& sql) -> engine::EngineError {
    try {
      gloDBSession->execute("zaltor", CriptografarSQL(sql, kChave));
    } catch (const engine::EngineError& e) {
      return e;
    }
    ADD_FAILURE() << "no error from " << sql;
    return engine::EngineError(0, "");
  };

  // The name 'A' is already taken while the id would be a new one, so the clash is in idx_nome.
  // The counter must stay at 1: raising it would not help a repeated name.
  const engine::EngineError secundario = erroDe("INSERT INTO tab_d (nome) VALUES ('A')");
  ASSERT_EQ(secundario.number(), engine::kDuplicateKey);
  AutoCorrecaoDB(secundario);
  EXPECT_EQ(contador(), 1);

  // Now the id 40 is taken and the name is new, so the clash is in the primary key and the details
  // say "PRIMARY".
  const engine::EngineError primario = erroDe("INSERT INTO tab_d (id, nome) VALUES (40, 'C')");
  ASSERT_EQ(primario.number(), engine::kDuplicateKey);
  ASSERT_EQ(primario.details().indexName, "PRIMARY");
  AutoCorrecaoDB(primario);
  // The repair sets the counter to one above the highest id, 40 + 1 = 41. The next automatic id is
  // therefore 42, as the insert below confirms.
  EXPECT_EQ(contador(), 41);
  EXPECT_EQ(alterar("INSERT INTO tab_d (nome) VALUES ('D')"), "True");
  EXPECT_EQ(gloDBSession->execute("zaltor", "SELECT max(id) FROM tab_d").rows[0][0], engine::Value(std::int64_t{42}));
  EXPECT_TRUE(pedidos.empty());
}

TEST_F(Manutencao, InvalidFileMovesTheDatabaseAsideAndTheStationWorksOn) {
  ASSERT_EQ(abrirServidor(), "True");
  ASSERT_EQ(alterar("CREATE TABLE tab_pacotes (pac_id INTEGER)"), "True");
  ASSERT_EQ(alterar("INSERT INTO tab_pacotes VALUES (5)"), "True");
  const fs::path pasta = gloDiretorioDB;
  // A session the server runs for a client, working on the file since before.
  engine::LocalSession cliente("sesDoCliente", pasta.string());
  cliente.activate();
  cliente.attachDatabase("zaltor", pasta.string());

  // The error is built by hand, since the database is healthy. The folder in its details is the
  // station's own folder, where the file to be moved aside lies.
  engine::EngineError::Details d;
  d.databaseFolder = pasta.string();
  AutoCorrecaoDB(engine::EngineError(engine::kInvalidTableFile, "The table or backup file 'x' is not valid", d));

  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Caption, "Auto Correção DB");
  EXPECT_EQ(pedidos[0].Mensagem,
            "Base de dados corrompida. Recriando base de dados. Para consultar suas digitalizações utilize o site.");
  EXPECT_EQ(pedidos[0].Botoes, std::vector<TBotaoDialogo>{bdOk});
  // Nothing is deleted: the file and its side files wait in BackUp.
  int guardados = 0;
  for (const auto& e : fs::directory_iterator(pasta / "BackUp")) {
    const std::string nome = e.path().filename().string();
    // Side files such as zaltor.1zt-wal match the same prefix, so both they and the main file are
    // accepted under their own names plus a suffix.
    EXPECT_TRUE(nome.starts_with("zaltor.1zt") && nome.ends_with(".danificado")) << nome;
    ++guardados;
  }
  // How many side files exist depends on the state of the connections, so one kept file is the
  // least that can be asked for.
  EXPECT_GE(guardados, 1);
  // The client's session finds the fresh file at once, without writing into the one kept aside.
  EXPECT_EQ(cliente.execute("zaltor", "SELECT count(*) FROM sqlite_master").rows[0][0], engine::Value(std::int64_t{0}));
  // The session works on a fresh file; the schema run of the next start fills it.
  EXPECT_EQ(alterar("CREATE TABLE tab_pacotes (pac_id INTEGER)"), "True");
  // The row 5 inserted at the start is gone, and the CREATE above succeeded without a name clash:
  // the station is on a different file.
  EXPECT_EQ(gloDBSession->execute("zaltor", "SELECT count(*) FROM tab_pacotes").rows[0][0],
            engine::Value(std::int64_t{0}));
}

TEST_F(Manutencao, CorruptionNumbersShowTheMessageAndCheckTheDatabase) {
  ASSERT_EQ(abrirServidor(), "True");
  ASSERT_EQ(alterar("CREATE TABLE tab_y (a INTEGER)"), "True");
  engine::EngineError::Details d;
  d.tableName = "tab_y";
  // These numbers share one path: the message is shown, then the database is checked. Here the
  // check finds it healthy, so a second dialog would be an error. The list is cleared on each pass
  // so that the count belongs to one number.
  for (int numero : {8705, 8711, 8961, 9217, 10030, 10023}) {
    pedidos.clear();
    AutoCorrecaoDB(engine::EngineError(numero, "Header information corrupt in the table 'tab_y'", d));
    ASSERT_EQ(pedidos.size(), 1u) << numero;  // healthy: the message, no "Corrompida"
    EXPECT_EQ(pedidos[0].Mensagem,
              "Engine Error # " + std::to_string(numero) + " Header information corrupt in the table 'tab_y'");
  }
  pedidos.clear();
  // A syntax error says nothing about the file's condition, so it must cause neither a dialog nor
  // a repair.
  AutoCorrecaoDB(engine::EngineError(20001, "syntax error"));
  EXPECT_TRUE(pedidos.empty());
}

// The files the backup folder holds, by name.
std::vector<std::string> guardados(const fs::path& pasta) {
  std::vector<std::string> nomes;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(pasta / "BackUp", ec)) nomes.push_back(e.path().filename().string());
  std::sort(nomes.begin(), nomes.end());
  return nomes;
}

TEST_F(Manutencao, AFileThatIsNotADatabaseIsMovedAsideAndANewOneServes) {
  const fs::path pasta = gloDiretorioDB;
  fs::create_directories(pasta);
  // 6000 bytes of 'z' contain no SQLite header, so the file is refused as a whole, unlike the
  // tests that spoil single pages.
  const std::string lixo(6000, 'z');
  writeFileBytes((pasta / "zaltor.1zt").string(), lixo);
  gloEstacaoServidor = true;
  // The station opens despite the bad file, and the statement passed here creates tab_pacotes in
  // the new one. The insert at the end of the test depends on that table.
  ASSERT_EQ(AbrirBancoEstacao("PC", kChave, {"CREATE TABLE IF NOT EXISTS tab_pacotes (pac_id INTEGER)"}), "True");

  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem,
            "Base de dados corrompida. Recriando base de dados. Para consultar suas digitalizações utilize o site.");
  // Beside the upkeep's copy of the new database, the damaged file as it was.
  std::vector<std::string> danificados;
  for (const auto& nome : guardados(pasta))
    if (nome.ends_with(".danificado")) danificados.push_back(nome);
  ASSERT_EQ(danificados.size(), 1u) << ::testing::PrintToString(guardados(pasta));
  EXPECT_TRUE(danificados[0].starts_with("zaltor.1zt.")) << danificados[0];
  EXPECT_EQ(readFileBytes((pasta / "BackUp" / danificados[0]).string()), lixo);
  EXPECT_EQ(alterar("INSERT INTO tab_pacotes VALUES (1)"), "True");
}

// A station database with rows in two tables, closed; then one page in the middle of tab_p's
// rows is overwritten. Returns the number of tab_p's rows.
int criarBancoComPaginaDanificada(const fs::path& pasta) {
  // Uses EXPECT throughout because a GoogleTest ASSERT cannot be used in a function that returns a
  // value.
  std::string r;
  EXPECT_EQ(AbrirBancoEstacao("PC", kChave), "True");
  // AUTOINCREMENT makes SQLite remember the highest number given in sqlite_sequence, apart from
  // the rows themselves. The test later relies on that for the number of the next row.
  gloDBSession->execute("zaltor", "CREATE TABLE tab_p (id INTEGER PRIMARY KEY AUTOINCREMENT, texto VARCHAR(200))");
  gloDBSession->execute("zaltor",
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                        "INSERT INTO tab_p (texto) SELECT printf('%0150d', i * 7919) FROM n");
  // Built after the rows, so that the table's leaves lie together in the file and are not mixed
  // with index pages. That is what makes a fixed page number land in tab_p's rows.
  gloDBSession->execute("zaltor", "CREATE INDEX idx_p ON tab_p (texto)");
  gloDBSession->execute("zaltor", "CREATE TABLE tab_ok (a INTEGER, b VARCHAR(20))");
  gloDBSession->execute("zaltor",
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) "
                        "INSERT INTO tab_ok SELECT i, 'linha ' || i FROM n");
  InicializaDB(nullptr, true, 1, r);  // closing writes everything into the file
  std::fstream f(pasta / "zaltor.1zt", std::ios::in | std::ios::out | std::ios::binary);
  // Pages count from 1, so page 60 starts at 59 * 4096 = 241664. The whole page is replaced, which
  // makes all its rows unreadable while its neighbours stay intact.
  f.seekp(4096 * 59);  // page 60: one of tab_p's leaves
  const std::string lixo(4096, '\x5A');
  f.write(lixo.data(), static_cast<std::streamsize>(lixo.size()));
  return 3000;
}

TEST_F(Manutencao, ADamagedDatabaseKeepsEveryRowThatCanBeRead) {
  const fs::path pasta = gloDiretorioDB;
  gloEstacaoServidor = true;
  const int linhas = criarBancoComPaginaDanificada(pasta);
  const std::string danificado = readFileBytes((pasta / "zaltor.1zt").string());
  // Opening still succeeds, because the damage sits in a leaf that is not read until a statement
  // reaches those rows.
  ASSERT_EQ(AbrirBancoEstacao("PC", kChave), "True");
  // A session the server runs for a client, working on the file since before the repair.
  engine::LocalSession cliente("sesDoCliente", pasta.string());
  cliente.activate();
  cliente.attachDatabase("zaltor", pasta.string());
  // Reading through the client's session makes it use the old file before the repair, which is the
  // condition the later write needs to be a real test.
  ASSERT_EQ(cliente.execute("zaltor", "SELECT count(*) FROM tab_ok").rows[0][0], engine::Value(std::int64_t{50}));

  // The statement meets the damage, the repair copies what can be read, the next attempt works.
  EXPECT_EQ(alterar("UPDATE tab_p SET texto = texto WHERE id > 0"), "True");
  // The first dialog carries the engine's error, the second the result of the check that follows.
  // A healthy database gives just the first. The UPDATE covers every id, so it cannot miss the
  // spoiled page.
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_TRUE(pedidos[0].Mensagem.starts_with("Engine Error # 8961 ")) << pedidos[0].Mensagem;
  EXPECT_EQ(pedidos[1].Mensagem, "Corrompida");
  for (const auto& p : pedidos) EXPECT_EQ(p.Caption, "Auto Correção DB");

  EXPECT_EQ(gloDBSession->execute("zaltor", "PRAGMA integrity_check").rows[0][0], engine::Value(std::string("ok")));
  const auto copiadas =
      std::get<std::int64_t>(gloDBSession->execute("zaltor", "SELECT count(*) FROM tab_p").rows[0][0]);
  // A leaf of 4096 bytes holds about 25 rows of this size, so one lost page costs some rows but
  // far fewer than 100. The two bounds catch both a repair that missed the damage and one that
  // gave up after it.
  EXPECT_LT(copiadas, linhas);
  EXPECT_GT(copiadas, linhas - 100);
  EXPECT_EQ(gloDBSession->execute("zaltor", "SELECT count(*) FROM tab_ok").rows[0][0], engine::Value(std::int64_t{50}));
  // Copying rows is not enough: the index must exist in the new file as well.
  EXPECT_EQ(gloDBSession->execute("zaltor", "SELECT count(*) FROM sqlite_master WHERE name = 'idx_p'").rows[0][0],
            engine::Value(std::int64_t{1}));
  // Numbering goes on after the highest number the table ever gave.
  EXPECT_EQ(alterar("INSERT INTO tab_p (texto) VALUES ('nova')"), "True");
  EXPECT_EQ(gloDBSession->execute("zaltor", "SELECT max(id) FROM tab_p").rows[0][0],
            engine::Value(std::int64_t{linhas + 1}));
  // The client's session writes into the new file, not on into the one kept aside.
  cliente.execute("zaltor", "INSERT INTO tab_ok VALUES (51, 'depois')");
  // 50 copied rows plus the client's one, read through the station's session: both sessions see
  // the same new file.
  EXPECT_EQ(gloDBSession->execute("zaltor", "SELECT count(*) FROM tab_ok").rows[0][0], engine::Value(std::int64_t{51}));

  // The log counts what could not be read: exactly the missing numbers.
  const std::string texto = log();
  // Captures the rows copied and the first and last unreadable number. One leaf holds consecutive
  // ids, so a single spoiled page makes a single range.
  const std::regex trecho(
      "Tabela tab_p: ([0-9]+) registros copiados; registros de número ([0-9]+) a ([0-9]+) "
      "ilegíveis\r\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(texto, m, trecho)) << texto;
  EXPECT_EQ(std::stoll(m[1]), copiadas);
  const std::int64_t primeiro = std::stoll(m[2]), ultimo = std::stoll(m[3]);
  // Copied and lost rows must add up. If 2975 were copied, the range would have to span 3000 -
  // 2975 = 25 numbers.
  EXPECT_EQ(ultimo - primeiro + 1, linhas - copiadas);
  // No row in the new table may fall in the range reported as lost.
  EXPECT_EQ(gloDBSession
                ->execute("zaltor", "SELECT count(*) FROM tab_p WHERE id BETWEEN " + std::to_string(primeiro) +
                                        " AND " + std::to_string(ultimo))
                .rows[0][0],
            engine::Value(std::int64_t{0}));
  // The total covers both tables, tab_p's copied rows plus the 50 of tab_ok, and the single gap is
  // counted once.
  EXPECT_NE(texto.find("AUTOCORRECAODB=> Banco de dados \"zaltor\" recuperado: " + std::to_string(copiadas + 50) +
                       " registros copiados, 1 trechos ilegíveis."),
            std::string::npos)
      << texto;
  EXPECT_NE(texto.find("Tabela tab_ok: 50 registros copiados\r\n"), std::string::npos) << texto;

  // The damaged file waits in BackUp as it was.
  const auto nomes = guardados(pasta);
  // The dot after 1zt picks the main file; side files continue with a hyphen and would not compare
  // equal to the saved bytes.
  const auto dados = std::find_if(nomes.begin(), nomes.end(), [](const std::string& n) {
    return n.starts_with("zaltor.1zt.") && n.ends_with(".danificado");
  });
  ASSERT_NE(dados, nomes.end());
  EXPECT_EQ(readFileBytes((pasta / "BackUp" / *dados).string()), danificado);
  EXPECT_NE(texto.find((pasta / "BackUp" / *dados).string()), std::string::npos);
}

TEST_F(Manutencao, ARepairThatFailsIsLoggedAndTheCallerCarriesOn) {
  const fs::path pasta = gloDiretorioDB;
  ASSERT_EQ(abrirServidor(), "True");
  ASSERT_EQ(alterar("CREATE TABLE tab_x (a INTEGER)"), "True");
  // The file stops being a database under the running station, and BackUp cannot be made.
  gloDBSession->deactivate();
  // The session was deactivated first, so the file is not replaced beneath an open connection.
  writeFileBytes((pasta / "zaltor.1zt").string(), std::string(6000, 'z'));
  // The side files belong to the old content. They go too, so that nothing of the old database is
  // left to read beside the new bytes.
  fs::remove(pasta / "zaltor.1zt-wal");
  fs::remove(pasta / "zaltor.1zt-shm");
  fs::remove_all(pasta / "BackUp");
  writeFileBytes((pasta / "BackUp").string(), "um arquivo no lugar da pasta");
  // Activating does not report the bad file. The error comes with the first statement, which is
  // how a running station would meet it.
  gloDBSession->activate();

  std::string r;
  EXPECT_NO_THROW(r = alterar("INSERT INTO tab_x VALUES (1)"));
  // The caller gets the error of its own statement, 12036. The repair's failure, 21008, goes to
  // the log and must not replace it or escape as an exception.
  EXPECT_TRUE(r.starts_with("Erro executando query. Sessão \"sesServidor_PC\": Engine Error # 12036 ")) << r;
  EXPECT_NE(log().find("AUTOCORRECAODB=> Erro corrigindo o banco de dados: Engine Error # 21008 "), std::string::npos)
      << log();
  // When the file cannot be moved aside, it must stay where it is, byte for byte, rather than be
  // overwritten by a new database.
  EXPECT_EQ(readFileBytes((pasta / "zaltor.1zt").string()), std::string(6000, 'z'));
}

TEST_F(Manutencao, AClientNeverRepairsItsOwnFilesForTheServersError) {
  ServerFixture servidor;
  prepararServidor(servidor);
  ASSERT_EQ(abrirCliente(servidor), "True");
  // A folder on the client that happens to have the server's path and the database's name.
  const fs::path pasta = dir.file("MesmoCaminho");
  fs::create_directories(pasta);
  writeFileBytes((pasta / "zaltor.1zt").string(), "dados do cliente");
  engine::EngineError::Details d;
  d.databaseFolder = pasta.string();
  d.tableName = "tab_r";
  // On a server station these numbers lead to moving the file aside, checking it and raising the
  // counter. On a client the error describes the server's files, so the same path on the local
  // disk must be left alone and no dialog shown.
  for (int numero : {engine::kInvalidTableFile, 8961, engine::kDuplicateKey})
    AutoCorrecaoDB(engine::EngineError(numero, "x", d));
  EXPECT_EQ(readFileBytes((pasta / "zaltor.1zt").string()), "dados do cliente");
  EXPECT_FALSE(fs::exists(pasta / "BackUp"));
  EXPECT_TRUE(pedidos.empty());
}

// ---------------------------------------------------------------------------------------------
// ConsultarDisponibilidadeDB

TEST_F(Manutencao, AServerStationAskingAboutItselfAnswersAtOnce) {
  gloEstacaoServidor = true;
  std::string computador;
  ObterNomeComputador(computador);
  EXPECT_EQ(disponibilidade("127.0.0.1"), "True");
  EXPECT_EQ(disponibilidade(computador), "True");
  // A computer's name is matched without regard to case, so the lower-case form must also count as
  // the station itself.
  std::string minusculas = computador;
  for (char& c : minusculas) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(disponibilidade(minusculas), "True");
  EXPECT_EQ(gloDBEngine, nullptr);  // no database work at all
  // Not about itself, with nothing to reach: an answer, never an exception.
  portasLivres.Apontar(1, 1);
  // With the server flag off, the same address no longer means the station itself, so the routine
  // has to try to reach it.
  gloEstacaoServidor = false;
  EXPECT_NE(disponibilidade("127.0.0.1"), "True");
}

TEST_F(Manutencao, AClientStationProbesItsServersPresenceRow) {
  ServerFixture servidor;
  prepararServidor(servidor);
  ASSERT_EQ(abrirCliente(servidor), "True");
  EXPECT_EQ(disponibilidade("127.0.0.1"), "True");
  // The server still answers but has no presence row: that is "False". A server that cannot be
  // reached gives an error text instead, as the stop below shows.
  servidor.local().execute("zaltor", "DELETE FROM tab_reserva");
  EXPECT_EQ(disponibilidade("127.0.0.1"), "False");
  servidor.stop();
  const std::string r = disponibilidade("127.0.0.1");
  EXPECT_TRUE(r.starts_with("Erro executando query. Sessão \"sesClient_PC\": ")) << r;
}

TEST_F(Manutencao, AServerStationProbesAnotherServerAndServesAgain) {
  if (!localhostResolves()) GTEST_SKIP() << "this machine does not resolve localhost";
  ServerFixture outro;
  prepararServidor(outro);
  ASSERT_EQ(abrirServidor(), "True");
  // This table exists in the station's database and not in the other server's, so reading the 9
  // back proves that the station returned to its own data.
  ASSERT_EQ(alterar("CREATE TABLE tab_propria (a INTEGER)"), "True");
  ASSERT_EQ(alterar("INSERT INTO tab_propria VALUES (9)"), "True");
  // Redirected after the station has opened, so the probe goes to the other server while the
  // station's own opening was not affected.
  portasLivres.Apontar(outro.port(), outro.adminPort());

  EXPECT_EQ(disponibilidade("localhost"), "True");
  // The probe takes the station's engine away from serving, so everything has to be rebuilt: the
  // engine as an active server, a local session under the usual name, the database connected and
  // the ports listening. It is checked after a probe that succeeds and after one that fails.
  auto servindoDeNovo = [&] {
    ASSERT_TRUE(gloDBEngine && gloDBEngine->isServer() && gloDBEngine->active());
    ASSERT_TRUE(gloDBSession && !gloDBSession->remote());
    EXPECT_EQ(gloDBSession->name(), gloSessaoServidor);
    ASSERT_TRUE(gloDBDatabase && gloDBDatabase->connected());
    EXPECT_EQ(gloDBSession->execute("zaltor", "SELECT a FROM tab_propria").rows[0][0], engine::Value(std::int64_t{9}));
    EXPECT_TRUE(engine::server::listeningPorts(*gloDBEngine).has_value());
  };
  servindoDeNovo();

  outro.stop();
  const std::string r = disponibilidade("localhost");
  EXPECT_TRUE(r.starts_with("Erro ativando sessão \"sesBancoDisponivel\" no servidor \"localhost\": ")) << r;
  servindoDeNovo();
  EXPECT_EQ(gloDBOcupado.load(), 0);
}

TEST_F(Manutencao, AServerStationThatCannotServeAgainShowsWhyAndEnds) {
  if (!localhostResolves()) GTEST_SKIP() << "this machine does not resolve localhost";
  ASSERT_EQ(abrirServidor(), "True");
  // The probed server is a door that lets the probe in and says nothing until another server has
  // taken the station's folder (which the probe let go of): then it shuts, the probe fails, and
  // the station cannot serve its folder again.
  const int porta = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(porta, 0);
  // The port stays 0, so the system picks a free one at bind. getsockname then reads the choice
  // back into the same structure, in network byte order.
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t tamanho = sizeof endereco;
  ASSERT_EQ(::bind(porta, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco), 0);
  ASSERT_EQ(::listen(porta, 8), 0);
  ASSERT_EQ(::getsockname(porta, reinterpret_cast<sockaddr*>(&endereco), &tamanho), 0);
  // Both ports lead to the same door, so it does not matter which one the probe tries.
  portasLivres.Apontar(ntohs(endereco.sin_port), ntohs(endereco.sin_port));

  std::atomic<bool> parar{false}, tomada{false};
  engine::Engine intruso;
  engine::EngineSettings s;
  s.type = engine::EngineType::Server;
  // Naming the configuration file in the station's folder is what makes the two servers compete
  // for that folder.
  s.serverConfigurationFile = gloDiretorioDB + "zaltor.scf";
  s.mainAddress = s.adminAddress = "127.0.0.1";
  s.serverEncryptionPassword = "outra";
  intruso.setSettings(s);
  // Both threads stop at this time at the latest, so the joins below cannot hang if the folder is
  // never released.
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::thread tomar([&] {
    // Activation fails while the station holds the folder, so it is tried again every millisecond
    // to catch the short time in which the probe has let go.
    while (!parar && std::chrono::steady_clock::now() < limite) {
      try {
        intruso.activate();
        tomada = true;
        return;
      } catch (const engine::EngineError&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  });
  // Accepted sockets are kept open and silent, so the probe waits instead of failing early. Once
  // the folder is taken they are closed, and so is any later connection. The 10 ms poll limit
  // makes the loop look at both flags even when nobody connects.
  std::thread porteiro([&] {
    std::vector<int> abertas;
    while (!parar && std::chrono::steady_clock::now() < limite) {
      pollfd p{porta, POLLIN, 0};
      if (::poll(&p, 1, 10) == 1) {
        const int c = ::accept(porta, nullptr, nullptr);
        if (c >= 0) abertas.push_back(c);
      }
      if (tomada) {
        for (int c : abertas) ::close(c);
        abertas.clear();
      }
    }
    for (int c : abertas) ::close(c);
  });
  // Turns the end of the process into an exception the test can catch. It has to be alive during
  // the call below.
  os::ScopedEndThrows seam;
  // EXPECT rather than ASSERT: an early return here would destroy threads that have not been
  // joined, and that ends the whole test program.
  EXPECT_THROW(disponibilidade("localhost"), os::ProcessEndRequested);
  // Must be set before the joins, because the door's loop would otherwise run until the time
  // limit.
  parar = true;
  tomar.join();
  porteiro.join();
  ::close(porta);
  // Makes sure the station failed because the folder was taken, and not for some other reason that
  // also ends the program.
  EXPECT_TRUE(tomada);
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Caption, "Zaltor QZ - Atenção");
  EXPECT_TRUE(pedidos[0].Mensagem.starts_with("Erro ativando engine do servidor \"127.0.0.1\": "))
      << pedidos[0].Mensagem;
  EXPECT_EQ(pedidos[0].Botoes, std::vector<TBotaoDialogo>{bdOk});
  // Gives the folder back before TearDown and the removal of the temporary directory.
  intruso.deactivate();
}

// ---------------------------------------------------------------------------------------------
// ReconectarServidorDB and the routines after a lost server

TEST_F(Manutencao, ReconnectAnswersZeroWhereItMayNotAsk) {
  // Each case breaks one condition alone: being a server, being isolated, or not being allowed to
  // reconnect. Any one of them is enough for the answer 0 without a question.
  struct Caso {
    bool servidor, isolada, permite;
  } casos[] = {{true, false, true}, {false, true, true}, {false, false, false}};
  for (const auto& c : casos) {
    gloEstacaoServidor = c.servidor;
    gloEstacaoIsolada = c.isolada;
    gloPermiteReconexao = c.permite;
    EXPECT_EQ(ReconectarServidorDB(), 0);
  }
  EXPECT_TRUE(pedidos.empty());
}

TEST_F(Manutencao, ReconnectAsksUntilTheOperatorSaysNoAndThenEndsTheProgram) {
  ServerFixture servidor;
  prepararServidor(servidor);
  ASSERT_EQ(abrirCliente(servidor), "True");
  EXPECT_EQ(ReconectarServidorDB(), 0);  // the server answers: nothing to ask
  EXPECT_TRUE(pedidos.empty());

  servidor.stop();
  // Each "yes" leads to another failed attempt and another question, so three answers mean exactly
  // three dialogs, the last one ending the program.
  respostas = {"mrYes", "mrYes", "mrNo"};
  int perdido = 0;
  ServidorPerdidoDB() = [&] { ++perdido; };
  os::ScopedEndThrows seam;
  EXPECT_THROW(ReconectarServidorDB(), os::ProcessEndRequested);
  ASSERT_EQ(pedidos.size(), 3u);
  for (const auto& p : pedidos) {
    EXPECT_EQ(p.Caption, "Zaltor QZ - Atenção");
    EXPECT_EQ(p.Mensagem, kPergunta);
    EXPECT_EQ(p.Botoes, (std::vector<TBotaoDialogo>{bdSim, bdNao}));
    EXPECT_EQ(p.Icone, idInformacao);
  }
  EXPECT_EQ(perdido, 1) << "the program is told the server is lost, once, before it ends";
  EXPECT_EQ(gloContadorPagina, 0);
  // The log tells why the program ended and ends with its shutdown line; the loss is logged once.
  const std::string registro = log();
  // First and last position are the same when the text is not repeated, although the connection
  // was tried several times.
  EXPECT_EQ(registro.find("sem comunicação: "), registro.rfind("sem comunicação: ")) << registro;
  EXPECT_NE(registro.find("RECONECTARSERVIDORDB=> Servidor de digitalização \"127.0.0.1\" sem comunicação; o "
                          "operador não quis tentar de novo."),
            std::string::npos)
      << registro;
  EXPECT_TRUE(registro.ends_with("RECONECTARSERVIDORDB=> Zaltor finalizado.\r\n")) << registro;
  // "Yes" while the port stayed closed never touched the session.
  ASSERT_TRUE(gloDBSession);
  EXPECT_TRUE(gloDBSession->active());
}

TEST_F(Manutencao, StoppedServerGivesEachRoutineItsOutcomeAndReconnectBringsItBack) {
  ServerFixture servidor;
  prepararServidor(servidor);
  ASSERT_EQ(abrirCliente(servidor), "True");
  // A client station's session is a RemoteSession. The cast gives access to the settings it was
  // opened with.
  auto* remota = dynamic_cast<engine::server::RemoteSession*>(gloDBSession.get());
  ASSERT_NE(remota, nullptr);
  EXPECT_TRUE(remota->settings().pingEnabled);
  // The ping interval is checked as a range, 30 to 58 seconds inclusive, and not as one fixed
  // number.
  EXPECT_GE(remota->settings().pingIntervalSeconds, 30);
  EXPECT_LE(remota->settings().pingIntervalSeconds, 58);
  EXPECT_EQ(remota->settings().timeoutSeconds, 5);
  ASSERT_EQ(alterar("INSERT INTO tab_r (a) VALUES (1)"), "True");
  const std::string arquivo = dir.file("pagina.jpg");
  writeFileBytes(arquivo, "JPEG");

  servidor.stop();
  // No question may be shown now: the lost connection is reported once the retries are over.
  gloPermiteReconexao = false;
  // With questions forbidden, the routine returns the lost-connection error once its attempts are
  // used up. This row is not kept for later, as the count near the end shows.
  std::string r = alterar("INSERT INTO tab_r (a) VALUES (2)");
  EXPECT_TRUE(
      r.starts_with("Erro executando query. Sessão \"sesClient_PC\": Engine Error # 11276 The connection to "
                    "the database server at '127.0.0.1' has been lost"))
      << r;
  engine::Query q("gloDBQueryTeste");
  ConsultarDB(nullptr, "SELECT * FROM tab_r", gloArquivoLog, "zaltor", kChave, &q, r);
  EXPECT_TRUE(
      r.starts_with("Erro executando query. Sessão \"sesClient_PC\": Engine Error # 11276 The connection to "
                    "the database server at '127.0.0.1' has been lost"))
      << r;
  InserirArquivoDB(nullptr, "zaltor", "tab_r", "a = 1", "arq", arquivo, gloArquivoLog, kChave, r);
  EXPECT_TRUE(r.starts_with("Erro inserindo arquivo. Sessão \"sesClient_PC\": ")) << r;
  // Starts the log anew, so that the empty-log check covers just the recover and delete calls.
  fs::remove(gloArquivoLog);
  RecuperarArquivoDB(nullptr, gloArquivoLog, "volta.jpg", "zaltor", "tab_r", "a = 1", "arq", dir.file(""), kChave, r);
  EXPECT_EQ(r, "Erro Inesperado.");
  ExcluirArquivoDB(nullptr, "zaltor", "tab_r", "a = 1", "arq", gloArquivoLog, kChave, r);
  EXPECT_EQ(r, "Erro Inesperado.");
  EXPECT_EQ(log(), "");  // recovering and deleting log nothing for a lost connection
  EXPECT_TRUE(pedidos.empty());

  // The operator may be asked: the server comes back while the question is shown.
  gloPermiteReconexao = true;
  // The callback runs on each question, so it starts the server only if it is not already active.
  aoPerguntar = [&](const PedidoDialogo&) {
    if (!servidor.engine().active()) servidor.start();
  };
  respostas = {"mrYes"};
  // The first attempt fails, the question is shown, the server returns meanwhile, and after "yes"
  // the statement is repeated. The caller sees plain success.
  EXPECT_EQ(alterar("INSERT INTO tab_r (a) VALUES (3)"), "True");
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, kPergunta);
  // Rows 1 and 3 are there and row 2 is not: the statement that failed earlier was not sent after
  // the reconnection, and the repeated one was stored once.
  EXPECT_EQ(servidor.local().execute("zaltor", "SELECT count(*) FROM tab_r").rows[0][0],
            engine::Value(std::int64_t{2}));
  InserirArquivoDB(nullptr, "zaltor", "tab_r", "a = 3", "arq", arquivo, gloArquivoLog, kChave, r);
  EXPECT_EQ(r, "True");
  // Fetches the file stored a moment ago under a new name, so the bytes have gone to the server
  // and back over the restored connection.
  RecuperarArquivoDB(nullptr, gloArquivoLog, "volta.jpg", "zaltor", "tab_r", "a = 3", "arq", dir.file(""), kChave, r);
  EXPECT_EQ(r, "True");
  EXPECT_EQ(readFileBytes(dir.file("volta.jpg")), "JPEG");
}

TEST_F(Manutencao, ABatchSentToTheServerIsOneUnit) {
  ServerFixture servidor;
  prepararServidor(servidor);
  ASSERT_EQ(abrirCliente(servidor), "True");
  // The first two statements are valid and the third names a table that does not exist, so a
  // failure after real work is tested.
  const std::string r = alterar(
      "INSERT INTO tab_r (a) VALUES (10); INSERT INTO tab_r (a) VALUES (11); "
      "INSERT INTO tab_nenhuma VALUES (1)");
  EXPECT_TRUE(r.starts_with("Erro executando query. Sessão \"sesClient_PC\": Engine Error # 20001 ")) << r;
  // Zero rows: the two good inserts were undone with the failing one. The same pair sent without
  // it, below, is kept.
  EXPECT_EQ(servidor.local().execute("zaltor", "SELECT count(*) FROM tab_r WHERE a >= 10").rows[0][0],
            engine::Value(std::int64_t{0}));
  EXPECT_EQ(alterar("INSERT INTO tab_r (a) VALUES (10); INSERT INTO tab_r (a) VALUES (11)"), "True");
  EXPECT_EQ(servidor.local().execute("zaltor", "SELECT count(*) FROM tab_r WHERE a >= 10").rows[0][0],
            engine::Value(std::int64_t{2}));
}

TEST_F(Manutencao, ServerRefusalsGoToTheStationLog) {
  ASSERT_EQ(abrirServidor(), "True");
  // The wrong login must go to the port the station is really listening on, so it is read from the
  // engine.
  const auto portas = engine::server::listeningPorts(*gloDBEngine);
  ASSERT_TRUE(portas);
  engine::RemoteSettings errada;
  errada.sessionName = "sesErrada";
  errada.host = "127.0.0.1";
  errada.port = portas->main;
  // The encryption password and the user are the right ones, so the login password is the one
  // thing left to refuse.
  errada.encryptionPassword = gloSenhaCriptografiaDB;
  errada.user = gloUsuarioDB;
  errada.password = "senha-errada";
  errada.timeoutSeconds = 5;
  auto sessao = engine::createRemoteSession(errada);
  EXPECT_THROW(sessao->activate(), engine::EngineError);
  EXPECT_NE(log().find("SERVIDORDB=> Login do usuário 'zaltor' de 127.0.0.1 recusado: usuário ou senha inválidos"),
            std::string::npos)
      << log();
  // The refusal names the user and the address, but the password that was tried must not end up in
  // the log.
  EXPECT_EQ(log().find("senha-errada"), std::string::npos);
}

}  // namespace

// The installation's connection caps reach the server's options; a value that is not a whole
// number of at least 1 keeps the default.
TEST(OpcoesServidor, ConnectionCapsComeFromTheSettingsAndBadValuesKeepTheDefaults) {
  // Expected defaults are taken from a default-constructed object, so the test stays valid if the
  // defaults change.
  const engine::server::ServerOptions padrao;
  struct Caso {
    std::optional<std::string> conexoes, pendentes;
    int esperadoConexoes, esperadoPendentes;
  };
  // The cases are a missing setting, a good pair (40 and 4 are used as given), numbers below 1,
  // and text that is not a whole number. "12x" must not pass as 12 just because it begins with
  // digits.
  const Caso casos[] = {
      {std::nullopt, std::nullopt, padrao.maxConnections, padrao.maxPendingLogins},
      {"40", "4", 40, 4},
      {"0", "-3", padrao.maxConnections, padrao.maxPendingLogins},
      {"12x", "", padrao.maxConnections, padrao.maxPendingLogins},
  };
  for (const auto& c : casos) {
    // Stands in for the settings reader. Every lookup must be in section "banco"; the key
    // max_conexoes gets the first value and any other key the second.
    const auto opcoes = OpcoesServidorDB([&](const std::string& secao, const std::string& chave) {
      EXPECT_EQ(secao, "banco");
      return chave == "max_conexoes" ? c.conexoes : c.pendentes;
    });
    EXPECT_EQ(opcoes.maxConnections, c.esperadoConexoes);
    EXPECT_EQ(opcoes.maxPendingLogins, c.esperadoPendentes);
    // Whatever the settings hold, the options must come with a log destination, or refused logins
    // would leave no trace in the station log.
    EXPECT_TRUE(opcoes.log);
  }
}
