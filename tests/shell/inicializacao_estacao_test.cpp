// The station put into each of its four roles on a real database: the timers and the database
// session each role gets, a client against a real server on loopback and without one, the discard
// of this station's unfinished work, the first screen and the tray, and the configuration row.
#include "shell/inicializacao_estacao.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QTextEdit>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/CriptografarSQL.h"
#include "database/manutencao_db.h"
#include "database/script_banco.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/ui/untPopUp.h"
#include "foundation/untDialog.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/windows1252.h"
#include "platform/engine/server/engine_server.h"
#include "platform/engine/session.h"
#include "platform/ui/icone_bandeja.h"
#include "platform/ui/panel.h"
#include "platform/ui/progresso.h"
#include "shell/bandeja.h"
#include "shell/finalizar_zaltor.h"
#include "shell/globais.h"
#include "shell/pool_timers.h"
#include "shell/servidor_ftp.h"
#include "shell/untConfig.h"
#include "shell/untZaltor.h"
#include "tests/support/banco_teste.h"
#include "tests/support/lpt/fabrica_porta_falsa.h"
#include "tests/support/lpt/fake_port.h"
#include "tests/support/os/fake_service_manager.h"
#include "tests/support/os/scoped_end_throws.h"
#include "tests/support/respondedor_dialogo.h"
#include "tests/support/server_fixture.h"
#include "tests/support/substituto.h"
#include "tests/support/temp_dir.h"
#include "workflow/configuracao_estacao.h"
#include "workflow/estado_conexao.h"
#include "workflow/operador.h"
#include "workflow/sequencia.h"
#include "workflow/telas.h"
#include "workflow/untDispositivo.h"

namespace fs = std::filesystem;

namespace {

// One key for the whole fixture. SetUp puts it in ChaveDados and the helpers pass it on when they
// open, change or query a database, so that what one of them writes can be read by the others and
// by the start-up under test.
const std::string kChave = "frase de teste da estaçãoDEMOQZ";

// Two screens; the first one starts. Rule texts are enciphered like the rules script's.
const std::vector<std::string> kRegras = {
    "INSERT INTO tab_regra (reg_codigo, reg_versao, reg_release, reg_build, reg_tela_ini) VALUES (1, 3, 1, 2, 7)",
    "INSERT INTO tab_telas (tel_codigo, tel_titulo, tel_instrucoes, tel_linkzlt) VALUES (5, 'Outra', '', '')",
    "INSERT INTO tab_telas (tel_codigo, tel_titulo, tel_instrucoes, tel_linkzlt) VALUES (7, 'Início', 'Escolha.', "
    "'https://exemplo.test/ajuda')",
    "INSERT INTO tab_grupos (gru_codigo, gru_titulo, gru_quadrante, gru_tipo) VALUES (1, 'Atendimento', 1, 'RADIO')",
    "INSERT INTO tab_tela_grupo (teg_codigo, tel_codigo, gru_codigo) VALUES (1, 7, 1)",
};

// The roles as a single value for the tests. The program keeps them as four separate flags, which
// definirPapel sets from this value.
enum class Papel { Isolada, Cliente, ServidorLocal, ServidorFTP };

// A loopback port nobody listens on.
int portaLivre() {
  // The socket is bound with port 0, so the system picks a free port and getsockname tells which.
  // It is never put to listen, and closing it releases the port for the server that is to use it.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t tamanho = sizeof endereco;
  // Stays 0 when bind or getsockname fails; the result is not checked here.
  int porta = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&endereco), &tamanho) == 0)
    porta = ntohs(endereco.sin_port);
  ::close(fd);
  return porta;
}

// Assigns all four flags on every call, so that going from one role to another leaves nothing of
// the former. ServidorFTP, for example, sets both gloEstacaoServidor and gloModoFTP and clears the
// other two; ServidorLocal sets just gloEstacaoServidor.
void definirPapel(Papel papel) {
  gloEstacaoIsolada = papel == Papel::Isolada;
  gloScannerRede = papel == Papel::Cliente;
  gloEstacaoServidor = papel == Papel::ServidorLocal || papel == Papel::ServidorFTP;
  gloModoFTP = papel == Papel::ServidorFTP;
}

// Fixture for a whole station in one process. The start-up works on globals, so SetUp gives them
// known values, points folders and configuration into a temporary directory and replaces dialogs,
// services, the port and the other screens by recorders. A test then picks a role, calls
// Inicializar and looks at the globals and the recordings.
class EstacaoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folders for shortcuts and autostart entries are taken from the environment. Pointing
    // them into the temporary directory keeps the tests from writing into the machine's own
    // desktop and autostart folders, and lets them look for the files there.
    setenv("ALLUSERSPROFILE", dir.file("todos").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", dir.file("xdg").c_str(), 1);
    fs::create_directories(dir.file("xdg") + "/autostart");
    setenv("ZALTOR_CONF", dir.file("zaltor.conf").c_str(), 1);

    // The final slash is needed: file names are appended directly, as in gloDiretorioExe +
    // "config.bkp".
    gloDiretorioExe = dir.file("programa") + "/";
    fs::create_directories(gloDiretorioExe);
    // The FTP server of an FTP scan server, on loopback and a free port.
    gloDiretorioFTP = dir.file("FTP") + "/";
    fs::create_directories(gloDiretorioFTP);
    gloEnderecoEscutaFTP = "127.0.0.1";
    // The port is chosen anew for each test, so the FTP server does not depend on a fixed port
    // being free on the machine.
    writeFileBytes(dir.file("zaltor.conf"), "[ftp]\nsenha=s\nporta=" + std::to_string(portaLivre()) + "\n");
    UsarPastaTeste(dir);
    UsarCredenciaisServidorTeste();
    gloServidorDB = NomeComputadorTeste();
    gloSessaoServidor = "sesServidor_" + NomeComputadorTeste();
    ChaveDados = kChave;
    gloScanner = "test:0";
    gloUsuario.clear();
    gloUsarServico = false;
    gloModoQuiosque = false;
    gloUrlClienteWeb.clear();
    gloUrlVersaoExe.clear();  // no web service: the probe fails at once
    gloReinicializando = false;
    // The presence row of a serving station must show this same number as text, "20153".
    gloVersaoSistema = 20153;
    gloPermiteReconexao = true;
    definirPapel(Papel::Isolada);

    // From here on a dialog is recorded in dialogos and answered from respostas instead of waiting
    // for a person. A test that expects a question therefore queues the answer before it calls the
    // start-up.
    ResponderDialogos(dialogos, respostas);
    Rotinas() = {};
    // Each replaced step adds a text to chamadas, so one comparison with that vector checks which
    // steps ran, with what argument and in what order.
    passosEstacao.VerificarAtualizacao = [this](const std::string& campo) { chamadas.push_back("atualizar " + campo); };
    passosEstacao.Configurar = [this] {
      chamadas.push_back("configurar");
      // Runs while the start-up is waiting for the configuration. A test uses it to check the
      // state at that moment and to change the role, as an operator would do in the dialog.
      if (aoConfigurar) aoConfigurar();
      return std::string("mrOk");
    };
    passosEstacao.BotaoConfigurar = [this] { chamadas.push_back("botao configurar"); };
    passosEstacao.PrimeiraTela = [this](int indice) { chamadas.push_back("tela " + std::to_string(indice)); };
    // The login is asked before the tray icon comes on.
    passosEstacao.PedirLogin = [this] { chamadas.push_back(VivendoNaBandeja() ? "login com a bandeja já ativa" : "login"); };
    // A desktop with a tray.
    LigacoesFormulario comBandeja;
    comBandeja.TemBandeja = [] { return true; };
    frmZaltorQZ = new TfrmZaltorQZ(nullptr, {}, std::move(comBandeja));
    // Last on purpose: an ASSERT that fails inside the helper returns from the helper alone. With
    // nothing after it in SetUp, the failure leads straight to the test body being skipped.
    prepararBancoLocal();
  }

  void TearDown() override {
    std::string r;
    InicializaDB(nullptr, true, 1, r);
    // The pool outlives the test, so its timers are removed before the form is deleted; otherwise
    // one could still fire when the form is gone.
    PoolTimersZaltor().RemoverTodos();
    delete frmZaltorQZ;
    frmZaltorQZ = nullptr;
    Rotinas() = {};
    // The responder works on dialogos and respostas, which die with the fixture, so it must be
    // taken out before that.
    DefinirRespondedorDialogo(nullptr);
    PararServidorFTP();
    gloEnderecoEscutaFTP = "0.0.0.0";
    // The port object was made by the fake factory on top of the member porta. Releasing it here
    // ends it while that state still exists.
    gloLPT.reset();
    gloTelas.clear();
    gloSequencia.clear();
    // topLevelWidgets returns a list of its own, so deleting a widget does not disturb the loop. A
    // toast left behind would be found by the next test that looks for one and make it pass
    // wrongly.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "MSNPopUp") delete w;
  }

  // The station's own database with the schema and the rules, left open as the start-up leaves it.
  void prepararBancoLocal() {
    // The schema goes in through the opening itself, as its third argument; a later reopening of
    // the same database leaves it out because the tables are already there. The rules follow as
    // ordinary changes, in the order of kRegras.
    std::vector<std::string> schema;
    MontarScriptBanco(schema);
    ASSERT_EQ(AbrirBancoEstacao(gloServidorDB, kChave, schema), "True");
    for (const auto& sql : kRegras) ASSERT_EQ(alterar(sql), "True") << sql;
  }

  // Takes plain SQL and hands it over together with the key. The outcome comes back as text, and
  // callers compare it with "True", so a failure shows its message in the test output.
  std::string alterar(const std::string& sql) {
    std::string r;
    AlterarDB(nullptr, 1, gloNomeDB, gloArquivoLog, kChave, sql, r);
    return r;
  }

  // Rows of a query through the station's session, deciphered.
  std::vector<std::vector<std::string>> linhas(const std::string& sql) {
    engine::Query q("qryTeste");
    std::string r;
    ConsultarDB(nullptr, sql, gloArquivoLog, gloNomeDB, kChave, &q, r);
    // EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns a value.
    // After a failed query the test is marked as failed and goes on with whatever rows there are.
    EXPECT_EQ(r, "True") << sql;
    std::vector<std::vector<std::string>> todas;
    for (q.first(); !q.eof(); q.next()) {
      std::vector<std::string> linha;
      // Every value becomes text, so a result compares directly with literals: two rows of one
      // column give {{"11"}, {"12"}}, and no rows give an empty vector.
      for (int i = 0; i < q.fieldCount(); ++i) linha.push_back(q.field(i).asString());
      todas.push_back(linha);
    }
    return todas;
  }

  std::string statusLinha() const { return frmZaltorQZ->pnlInformacoesAdd->text().toStdString(); }
  bool chamou(const std::string& c) const { return std::find(chamadas.begin(), chamadas.end(), c) != chamadas.end(); }
  // The log is written in Windows-1252 while the literals in this source are UTF-8. Without the
  // conversion, a search for a text with accents would not find it.
  std::string log() const { return windows1252ToUtf8(readFileBytes(gloArquivoLog)); }

  // Sets the database ports this station uses as a client; Apontar moves them to a given server.
  PortasDBTeste portasLivres;
  TempDir dir;
  os::FakeServiceManager servicos;
  // Refers to servicos and so must stay declared after it: members are destroyed in reverse order,
  // and the substitution has to be undone while the fake still exists. The same holds for
  // fabricaPorta and porta below.
  Substituto<os::ServiceManager> servicosInstalado_{colaboradores::GerenciadorServicos, servicos};
  std::vector<PedidoDialogo> dialogos;
  std::deque<std::string> respostas;
  std::vector<std::string> chamadas;
  std::function<void()> aoConfigurar;
  // The button box of a local scan server is the fake port.
  lpt::FakePortState porta;
  FabricaPortaFalsa fabricaPorta{&porta};
  // The steps of the other parts of the station, recorded.
  PassosEstacao passosEstacao;
};

// The roles run one after another in the same process and database, so each round also starts from
// what the previous one left. The recordings and the port are reset per round; the timers, the
// session and the FTP server are not, as replacing them is the start-up's task.
TEST_F(EstacaoTest, ServingRolesGetTheirTimersAndALocalSession) {
  struct Caso {
    Papel papel;
    // Numbers of the timers expected in the pool. Timers 1 and 5 belong to all three roles and
    // timer 2 comes with the serving ones, together with the presence row.
    std::vector<int> itens;
    std::string status;
    bool presenca;
  };
  const std::vector<Caso> casos = {
      {Papel::Isolada, {1, 5}, "  Stand-alone utilizando o escaner test:0", false},
      {Papel::ServidorLocal, {1, 2, 5}, "  Servidor de digitalização utilizando o escaner test:0", true},
      {Papel::ServidorFTP, {1, 2, 5}, "  Servidor de digitalização utilizando o modo FTP.", true},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.status);
    chamadas.clear();
    porta = {};
    gloLPT.reset();
    definirPapel(caso.papel);
    Inicializar(passosEstacao);
    ui::TPoolTimers& pool = PoolTimersZaltor();
    EXPECT_EQ(pool.Itens(), caso.itens);
    EXPECT_EQ(pool.Tag, 5);
    EXPECT_EQ(pool.Intervalo(1), 60000);
    EXPECT_EQ(pool.Intervalo(5), 10000);
    // A timer that is not in the pool answers with interval 0, which is what the stand-alone role
    // must show for number 2.
    EXPECT_EQ(pool.Intervalo(2), caso.presenca ? 500 : 0);
    EXPECT_TRUE(pool.Habilitado(1));
    ASSERT_TRUE(gloDBSession);
    EXPECT_FALSE(gloDBSession->remote());
    EXPECT_EQ(gloDBSession->name(), gloSessaoServidor);
    EXPECT_EQ(statusLinha(), caso.status);
    EXPECT_NE(log().find(caso.status), std::string::npos);
    EXPECT_EQ(ServidorFTPAtivo(), caso.papel == Papel::ServidorFTP);
    // A local scan server opens the box and switches both lamps off.
    EXPECT_EQ(!porta.openModes.empty(), caso.papel == Papel::ServidorLocal);
    EXPECT_EQ(porta.writes, caso.papel == Papel::ServidorLocal ? std::vector<uint8_t>{0} : std::vector<uint8_t>{});
    // rfind with position 0 asks whether the text starts with "atualizar". A serving station must
    // not look for an update on another one; that step belongs to the client.
    for (const std::string& c : chamadas) EXPECT_NE(c.rfind("atualizar", 0), 0u) << c;

    // The presence row is the one with res_id 0. The stand-alone case stands first in the list, so
    // no serving round has left a row before its check. The second serving round must end again
    // with one row, not two.
    const auto presenca =
        linhas("SELECT res_computador, res_status, res_versaoexe, res_statusbkp FROM tab_reserva WHERE res_id = 0");
    if (caso.presenca) {
      ASSERT_EQ(presenca.size(), 1u);
      EXPECT_EQ(presenca[0], (std::vector<std::string>{NomeComputadorTeste(), "0", "20153", "0"}));
    } else {
      EXPECT_TRUE(presenca.empty());
    }
    EXPECT_TRUE(JanelaProgresso.isNull());
  }
  // A new initialisation replaces the timers and the FTP server of the previous role.
  definirPapel(Papel::Isolada);
  Inicializar(passosEstacao);
  EXPECT_EQ(PoolTimersZaltor().Itens(), (std::vector<int>{1, 5}));
  EXPECT_FALSE(ServidorFTPAtivo());
}

TEST_F(EstacaoTest, AServingStationKeepsTheServerTheStartUpOpenedAndItsClients) {
  // The station's database served on the network, as the program serves it.
  InstalarRedeDB();
  std::string fechado;
  // SetUp opened the database before the network part was installed. It has to be closed and
  // opened again to be served, this time without the schema.
  InicializaDB(nullptr, true, 1, fechado);
  ASSERT_EQ(AbrirBancoEstacao(gloServidorDB, kChave), "True");
  // A client of this station's server, connected before the initialisation.
  const auto portas = engine::server::listeningPorts(*gloDBEngine);
  ASSERT_TRUE(portas);
  engine::RemoteSettings r;
  r.sessionName = "sesClienteTeste";
  r.host = "127.0.0.1";
  r.port = portas->main;
  r.encryptionPassword = gloSenhaCriptografiaDB;
  r.user = gloUsuarioDB;
  r.password = gloSenhaUsuarioDB;
  r.timeoutSeconds = 5;
  auto cliente = engine::createRemoteSession(r);
  cliente->activate();
  const std::string consulta = "SELECT tel_codigo FROM tab_telas WHERE tel_codigo = 7";
  // Shows that the client works before the start-up runs, so that a failure further down can be
  // put down to Inicializar.
  ASSERT_EQ(cliente->execute(gloNomeDB, consulta).rows.size(), 1u);

  for (Papel papel : {Papel::Isolada, Papel::ServidorLocal}) {
    definirPapel(papel);
    Inicializar(passosEstacao);
    ASSERT_TRUE(gloDBSession);
    EXPECT_FALSE(gloDBSession->remote());
    EXPECT_EQ(gloDBSession->name(), gloSessaoServidor);
    // The server was neither closed nor opened again: the client goes on as it was.
    EXPECT_EQ(cliente->execute(gloNomeDB, consulta).rows.size(), 1u);
    EXPECT_EQ(engine::server::listeningPorts(*gloDBEngine)->main, portas->main);
  }

  // Opened otherwise (another server name), the database is closed and opened as the role asks.
  cliente.reset();
  InicializaDB(nullptr, true, 1, fechado);
  ASSERT_EQ(AbrirBancoEstacao("OUTRO", kChave), "True");
  definirPapel(Papel::Isolada);
  Inicializar(passosEstacao);
  ASSERT_TRUE(gloDBEngine);
  EXPECT_EQ(gloDBEngine->settings().serverName, gloServidorDB);
  EXPECT_EQ(gloTelas.size(), 2u);
  // The database is closed before the network part is taken out. That part is shared by the whole
  // process, and later tests expect a database that is not served.
  InicializaDB(nullptr, true, 1, fechado);
  engine::server::uninstall();
}

TEST_F(EstacaoTest, FirstScreenHistoryToastAndTray) {
  Inicializar(passosEstacao);
  ASSERT_EQ(gloTelas.size(), 2u);
  EXPECT_EQ(gloSequencia.size(), 2u);
  EXPECT_EQ(gloTopo, 0);
  // The history keeps the screen's code, while PrimeiraTela below receives its position in
  // gloTelas. The rule asks for screen 7 as the first one; it is the second of the two loaded,
  // after screen 5, so the code is 7 and the index is 1.
  EXPECT_EQ(gloSequencia[0].Tela, 7);
  EXPECT_EQ(chamadas, (std::vector<std::string>{"tela 1", "login"}));
  EXPECT_TRUE(VivendoNaBandeja());
  EXPECT_EQ(frmZaltorQZ->pnlLink->text().toStdString(), "https://exemplo.test/ajuda");
  // Put together from the rule row: version 3, release 1 and build 2 give "V.312", followed by the
  // environment suffix.
  EXPECT_EQ(gloTelas[1].Versao, "V.312" + gloAmbiente);
  bool aviso = false;
  for (QWidget* w : QApplication::topLevelWidgets()) aviso = aviso || w->objectName() == "MSNPopUp";
  EXPECT_TRUE(aviso);
  EXPECT_TRUE(dialogos.empty());
  // Without the watchdog service the program starts with the session; with it, the service does.
  const std::string autostart = CaminhoAtalhoInicializacao(gloDiretorioExe + NomeArquivoPrograma());
  // The entry must lie in the temporary directory, which proves that the path follows
  // XDG_CONFIG_DIRS as set in SetUp.
  EXPECT_EQ(autostart.rfind(dir.file("xdg"), 0), 0u);
  EXPECT_TRUE(fs::exists(autostart));

  // With the watchdog service: neither toast nor login, the tray all the same.
  chamadas.clear();
  // The icon is still on from the first run. Switching it off makes sure that the check below sees
  // what this second run did.
  DesligarIconeBandeja();
  gloUsarServico = true;
  Inicializar(passosEstacao);
  EXPECT_EQ(chamadas, (std::vector<std::string>{"tela 1"}));
  EXPECT_TRUE(VivendoNaBandeja());
  // The entry written by the first run must be removed, or the program would be started both by
  // the session and by the service.
  EXPECT_FALSE(fs::exists(autostart));
  // Kiosk mode: no toast, the login all the same.
  chamadas.clear();
  DesligarIconeBandeja();
  gloUsarServico = false;
  gloModoQuiosque = true;
  Inicializar(passosEstacao);
  EXPECT_EQ(chamadas, (std::vector<std::string>{"tela 1", "login"}));
  EXPECT_TRUE(VivendoNaBandeja());
}

TEST_F(EstacaoTest, WebClientModeWithTheServiceChangesShortcutsSilently) {
  const std::string desktop = dir.file("todos") + "/Desktop/";
  fs::create_directories(desktop);
  // An old shortcut is planted first, so that its disappearance can be told from its never having
  // been there.
  writeFileBytes(desktop + "Zaltor.desktop", "[Desktop Entry]\n");
  gloUrlClienteWeb = "https://web.exemplo.test/";
  gloUsarServico = true;
  Inicializar(passosEstacao);
  EXPECT_FALSE(fs::exists(desktop + "Zaltor.desktop"));
  EXPECT_NE(readFileBytes(desktop + "ZaltorWEB.desktop").find("https://web.exemplo.test/"), std::string::npos);
  EXPECT_TRUE(dialogos.empty());

  // Without the service the operator is told to use the web client.
  gloUsarServico = false;
  Inicializar(passosEstacao);
  // dialogos was not cleared in between, so the count of one also confirms that the notice comes
  // from this second run.
  ASSERT_EQ(dialogos.size(), 1u);
  EXPECT_EQ(dialogos[0].Mensagem.rfind("Por favor, realize suas digitalização utilizando o ZaltorWEB.\r\n", 0), 0u);
}

TEST_F(EstacaoTest, DiscardsOnlyThisStationsUnfinishedWork) {
  const std::string eu = "'" + NomeComputadorTeste() + "'";
  // Rows in pairs, one of this station and one of OUTRA, so that a discard without the owner
  // condition would show. Package 12 is this station's too, but its status is 2 and not -1, so it
  // must stay. The std::string wrappers are needed because the elements of a braced list in a for
  // loop must all have one type.
  for (const std::string& sql : {
           "INSERT INTO tab_pacotes (pac_id, pac_owner, pac_status) VALUES (10, " + eu + ", -1)",
           std::string("INSERT INTO tab_pacotes (pac_id, pac_owner, pac_status) VALUES (11, 'OUTRA', -1)"),
           "INSERT INTO tab_pacotes (pac_id, pac_owner, pac_status) VALUES (12, " + eu + ", 2)",
           std::string("INSERT INTO tab_acessos (pac_id, ace_acesso) VALUES (10, '11999990000')"),
           std::string("INSERT INTO tab_acessos (pac_id, ace_acesso) VALUES (11, '11999991111')"),
           std::string(
               "INSERT INTO tab_acao_marketing (amk_pacote, amk_consulta_oracle, amk_codigo) VALUES (10, 1, 1)"),
           std::string(
               "INSERT INTO tab_acao_marketing (amk_pacote, amk_consulta_oracle, amk_codigo) VALUES (11, 1, 1)"),
           "INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner) VALUES (2, 1, " + eu + ")",
           std::string(
               "INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner) VALUES (2, 1, 'OUTRA')"),
           "INSERT INTO tab_reserva (res_computador, res_status) VALUES (" + eu + ", 0)",
           std::string("INSERT INTO tab_reserva (res_computador, res_status) VALUES ('OUTRA', 0)"),
       }) {
    ASSERT_EQ(alterar(sql), "True") << sql;
  }
  Inicializar(passosEstacao);
  // The operator is told what went, and so is the log.
  ASSERT_EQ(dialogos.size(), 1u);
  // Just what is known of the customer is listed. Package 10 has one line and neither CPF/CNPJ nor
  // RG, and its scanned page has no file content, so no page count appears, although the page row
  // itself is removed.
  EXPECT_EQ(dialogos[0].Mensagem,
            "Um atendimento desta estação ficou em andamento e não pôde ser retomado.\r\nO atendimento em andamento "
            "foi descartado e deve ser feito novamente.\r\nLinha(s): 11999990000");
  EXPECT_NE(log().find("Atendimento em andamento descartado (pacote 10): 1 linha(s)."), std::string::npos) << log();
  // Package 11 stays because of its owner and package 12 because of its status.
  EXPECT_EQ(linhas("SELECT pac_id FROM tab_pacotes ORDER BY pac_id"),
            (std::vector<std::vector<std::string>>{{"11"}, {"12"}}));
  EXPECT_EQ(linhas("SELECT pac_id FROM tab_acessos"), (std::vector<std::vector<std::string>>{{"11"}}));
  EXPECT_EQ(linhas("SELECT amk_pacote FROM tab_acao_marketing"), (std::vector<std::vector<std::string>>{{"11"}}));
  EXPECT_EQ(linhas("SELECT dod_owner FROM tab_documentos_digitalizados"),
            (std::vector<std::vector<std::string>>{{"OUTRA"}}));
  EXPECT_EQ(linhas("SELECT res_computador FROM tab_reserva"), (std::vector<std::vector<std::string>>{{"OUTRA"}}));
}

TEST_F(EstacaoTest, FailedRulesLoadIsShownAndEndsTheProgram) {
  ASSERT_EQ(alterar("DELETE FROM tab_telas"), "True");
  {
    // A station without screens would stay as a process without any window.
    os::ScopedEndThrows seam;
    // While the seam lives, ending the process throws instead, so the test can go on and check
    // what was shown and logged. The block around it gives the normal ending back straight
    // afterwards.
    EXPECT_THROW(Inicializar(passosEstacao), os::ProcessEndRequested);
  }
  ASSERT_EQ(dialogos.size(), 1u);
  EXPECT_EQ(dialogos[0].Mensagem, "Não existem telas cadastradas.");
  EXPECT_NE(log().find("Não existem telas cadastradas."), std::string::npos);
  EXPECT_TRUE(chamadas.empty());  // no screen, no login, no tray
  EXPECT_FALSE(VivendoNaBandeja());
  EXPECT_TRUE(JanelaProgresso.isNull());
}

TEST_F(EstacaoTest, ButtonBoxFailureAsksForReconfiguration) {
  definirPapel(Papel::ServidorLocal);
  porta.failingModes = {1, 2};  // the driver opens in neither mode
  const std::string pergunta =
      "Erro ativando dispositivo de acionamento de scanner. A aplicação deve ser reconfigurada, caso contrario será "
      "finalizada. Deseja reconfigurar agora?";
  // The answer must be queued before the start-up, since the question is asked inside Inicializar.
  respostas = {"mrNo"};
  {
    os::ScopedEndThrows seam;
    EXPECT_THROW(Inicializar(passosEstacao), os::ProcessEndRequested);
  }
  ASSERT_EQ(dialogos.size(), 1u);
  EXPECT_EQ(dialogos[0].Mensagem, pergunta);
  EXPECT_EQ(dialogos[0].Botoes, (std::vector<TBotaoDialogo>{bdSim, bdNao}));
  EXPECT_EQ(dialogos[0].Icone, idPergunta);

  respostas = {"mrYes"};
  chamadas.clear();
  // The refused run has already recorded its attempts; without this the comparison with {1, 2}
  // would see them too.
  porta.openModes.clear();
  Inicializar(passosEstacao);
  // After "Sim" the first screen is still shown, but the button configuration takes the place of
  // the login.
  EXPECT_EQ(chamadas, (std::vector<std::string>{"tela 1", "botao configurar"}));
  EXPECT_EQ(porta.openModes, (std::vector<int>{1, 2}));
  EXPECT_TRUE(porta.writes.empty());
  // Without a working box the station does not get timer 2, although its role is that of a server.
  EXPECT_EQ(PoolTimersZaltor().Itens(), (std::vector<int>{1, 5}));
}

// The scan server's database with the schema, the rules, its presence row and this station's
// reservation; this station a client of it, pointed at its ports.
void prepararServidorDoCliente(ServerFixture& servidor, PortasDBTeste& portas) {
  std::vector<std::string> schema;
  MontarScriptBanco(schema);
  auto& s = servidor.local();
  // This session takes the SQL as it is given. The schema goes in plain, while the rules must pass
  // through CriptografarSQL with the same key, a step that alterar leaves to AlterarDB.
  for (const auto& sql : schema) s.execute("zaltor", sql);
  for (const auto& sql : kRegras) s.execute("zaltor", CriptografarSQL(sql, kChave));
  s.execute("zaltor",
            CriptografarSQL("INSERT INTO tab_reserva VALUES (0, '', 'SERVIDOR', '2026-01-01', 0, 1, '0')", kChave));
  s.execute("zaltor", CriptografarSQL("INSERT INTO tab_reserva (res_computador, res_status) VALUES ('" +
                                          NomeComputadorTeste() + "', 0)",
                                      kChave));
  // Ports, role and server name must all be set before Inicializar, because SetUp left the station
  // stand-alone with its own name as server.
  portas.Apontar(servidor.port(), servidor.adminPort());
  definirPapel(Papel::Cliente);
  gloServidorDB = "127.0.0.1";
}

// A client works in a remote session on its scan server's database.
TEST_F(EstacaoTest, ClientWorksOnItsServersDatabase) {
  ServerFixture servidor;
  prepararServidorDoCliente(servidor, portasLivres);

  Inicializar(passosEstacao);
  ASSERT_TRUE(gloDBSession);
  EXPECT_TRUE(gloDBSession->remote());
  EXPECT_EQ(gloDBSession->name(), "sesClient_" + NomeComputadorTeste());
  EXPECT_EQ(gloSessaoCliente, "sesClient_" + NomeComputadorTeste());
  // A client gets no timers at all, unlike the three roles that work on their own database.
  EXPECT_TRUE(PoolTimersZaltor().Itens().empty());
  EXPECT_EQ(gloTelas.size(), 2u);
  EXPECT_EQ(statusLinha(), "  Cliente conectado ao servidor \"127.0.0.1\"");
  EXPECT_TRUE(chamou("atualizar §:127.0.0.1"));
  EXPECT_TRUE(dialogos.empty());
  // The discard ran on the server: its presence row stays, this station's reservation went.
  EXPECT_EQ(linhas("SELECT res_computador FROM tab_reserva"), (std::vector<std::vector<std::string>>{{"SERVIDOR"}}));
}

// A client killed in the middle of a customer starts again: the customer it left on the server
// is discarded, and the operator is told what went (the log says so without the customer's data).
TEST_F(EstacaoTest, AClientThatFindsItsUnfinishedCustomerAtItsStartTellsTheOperator) {
  ServerFixture servidor;
  prepararServidorDoCliente(servidor, portasLivres);
  const std::string eu = "'" + NomeComputadorTeste() + "'";
  auto& s = servidor.local();
  for (const std::string& sql : {
           "INSERT INTO tab_pacotes (pac_id, pac_owner, pac_status, pac_cpfcnpj, pac_rg) VALUES (30, " + eu +
               ", -1, '52998224725', 'MG123456')",
           std::string("INSERT INTO tab_acessos (pac_id, ace_acesso) VALUES (30, '11999990001')"),
           std::string("INSERT INTO tab_acessos (pac_id, ace_acesso) VALUES (30, '11999990002')"),
           "INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner) VALUES (7, 1, " + eu + ")",
           "INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner) VALUES (7, 2, " + eu + ")",
           "INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner) VALUES (9, 1, " + eu + ")",
       })
    s.execute("zaltor", CriptografarSQL(sql, kChave));
  // Gives content to the two pages of document 7 and none to the page of document 9. Three page
  // rows belong to this station, but the message and the log must count 2.
  s.execute("zaltor", "UPDATE tab_documentos_digitalizados SET dod_arquivo = x'00' WHERE doc_codigo = 7");

  Inicializar(passosEstacao);
  ASSERT_EQ(dialogos.size(), 1u);
  EXPECT_EQ(dialogos[0].Mensagem,
            "Um atendimento desta estação ficou em andamento e não pôde ser retomado.\r\nO atendimento em andamento "
            "foi descartado e deve ser feito novamente.\r\nCPF/CNPJ: 52998224725\r\nRG: MG123456\r\nLinha(s): "
            "11999990001, 11999990002\r\nPáginas digitalizadas: 2");
  EXPECT_EQ(dialogos[0].Botoes, std::vector<TBotaoDialogo>{bdOk});
  const std::string registro = log();
  EXPECT_NE(registro.find("Atendimento em andamento descartado (pacote 30): CPF/CNPJ informado, RG informado, 2 "
                          "linha(s), 2 página(s) digitalizada(s)."),
            std::string::npos)
      << registro;
  // The message on the screen names the CPF/CNPJ, while the log may say no more than that one was
  // given.
  EXPECT_EQ(registro.find("52998224725"), std::string::npos) << "the customer's data went into the log";
  EXPECT_TRUE(chamou("login"));
  EXPECT_TRUE(linhas("SELECT pac_id FROM tab_pacotes").empty());
  // The page of document 9 goes as well, although it was not counted.
  EXPECT_TRUE(linhas("SELECT doc_codigo FROM tab_documentos_digitalizados").empty());
}

TEST_F(EstacaoTest, ClientWithItsServerDownIsReconfiguredOrEnded) {
  // A port nobody listens on.
  ServerFixture servidor;
  // A real server is started and stopped to obtain a port that is certain to have been usable and
  // is now closed. This local name hides the fixture's porta, the state of the fake box.
  const int porta = servidor.port();
  servidor.stop();
  portasLivres.Apontar(porta, porta);
  definirPapel(Papel::Cliente);
  gloServidorDB = "127.0.0.1";
  const std::string pergunta =
      "Erro conectando ao servidor \"127.0.0.1\".\r\nA aplicação deve ser reconfigurada, caso contrario será "
      "finalizada. Deseja configurar agora?";

  respostas = {"mrNo"};
  {
    os::ScopedEndThrows seam;
    EXPECT_THROW(Inicializar(passosEstacao), os::ProcessEndRequested);
  }
  ASSERT_EQ(dialogos.size(), 1u);
  EXPECT_EQ(dialogos[0].Mensagem, pergunta);
  EXPECT_EQ(dialogos[0].Icone, idPergunta);
  EXPECT_FALSE(chamou("configurar"));

  // "Sim": the configuration opens on the local database and the station starts again in the
  // role it chose there.
  dialogos.clear();
  respostas = {"mrYes"};
  portasLivres.Apontar(0, 0);
  // Checks the state during the configuration: the form is locked and the session is already a
  // local one, so the dialog has a database to work on. It then changes the role and the server
  // name, and the start-up must read them again after Configurar returns.
  aoConfigurar = [this] {
    EXPECT_FALSE(frmZaltorQZ->isEnabled());
    EXPECT_FALSE(gloDBSession->remote());
    definirPapel(Papel::Isolada);
    gloServidorDB = NomeComputadorTeste();
  };
  Inicializar(passosEstacao);
  EXPECT_TRUE(chamou("configurar"));
  EXPECT_TRUE(frmZaltorQZ->isEnabled());
  // One question in all: the second attempt runs in the new role and has no reason to ask again.
  EXPECT_EQ(dialogos.size(), 1u);
  EXPECT_FALSE(gloDBSession->remote());
  EXPECT_EQ(PoolTimersZaltor().Itens(), (std::vector<int>{1, 5}));
  EXPECT_EQ(gloTelas.size(), 2u);
}

// ---- The configuration row ------------------------------------------------------------------

class ConfiguracaoTest : public EstacaoTest {
 protected:
  // The backup's place beside the program. As gloDiretorioExe is new for each test, a test starts
  // without a backup unless it writes one.
  std::string bkp() const { return gloDiretorioExe + "config.bkp"; }
};

TEST_F(ConfiguracaoTest, OneRowIsLeftInTheQueryAndBackedUpOnce) {
  ASSERT_EQ(alterar("INSERT INTO tab_config_sistema (con_scaner, con_servidor) VALUES ('Escaner A', True)"), "True");
  CarregarConfiguracao(passosEstacao);
  EXPECT_EQ(gloDBQuery->recordCount(), 1);
  EXPECT_EQ(gloDBQuery->fieldByName("con_scaner").asString(), "Escaner A");
  ASSERT_TRUE(fs::exists(bkp()));
  EXPECT_EQ(readFileBytes(bkp()).find("Escaner A"), std::string::npos);  // enciphered
  // With a backup in place nothing is written again.
  writeFileBytes(bkp(), "x");
  CarregarConfiguracao(passosEstacao);
  EXPECT_EQ(readFileBytes(bkp()), "x");
  EXPECT_TRUE(dialogos.empty());
}

TEST_F(ConfiguracaoTest, SeveralRowsKeepTheNewest) {
  // With a backup already in place, this test deals with the choice of the row alone.
  writeFileBytes(bkp(), "x");
  for (const char* escaner : {"Antigo", "Meio", "Novo"})
    ASSERT_EQ(alterar(std::string("INSERT INTO tab_config_sistema (con_scaner) VALUES ('") + escaner + "')"), "True");
  CarregarConfiguracao(passosEstacao);
  EXPECT_EQ(gloDBQuery->recordCount(), 1);
  EXPECT_EQ(gloDBQuery->fieldByName("con_scaner").asString(), "Novo");
  // The surplus rows must be gone from the table itself, not merely left out of the query. The
  // newest is the one inserted last.
  EXPECT_EQ(linhas("SELECT con_scaner FROM tab_config_sistema"), (std::vector<std::vector<std::string>>{{"Novo"}}));
  EXPECT_NE(log().find("A configuração do sistema tinha 3 linhas; mantida a mais recente."), std::string::npos);
}

TEST_F(ConfiguracaoTest, EmptyTableIsRestoredFromTheBackupWithoutAsking) {
  ASSERT_EQ(alterar("INSERT INTO tab_config_sistema (con_scaner, con_servidor, con_scaner_rede) VALUES ('x', False, "
                    "False)"),
            "True");
  // The backup is taken while the row still exists; emptying the table afterwards leaves the
  // backup as the one source to restore from.
  SalvarConfigBkp();
  ASSERT_TRUE(fs::exists(bkp()));
  ASSERT_EQ(alterar("DELETE FROM tab_config_sistema"), "True");
  CarregarConfiguracao(passosEstacao);
  EXPECT_TRUE(chamadas.empty());
  EXPECT_TRUE(dialogos.empty());
  EXPECT_EQ(gloDBQuery->recordCount(), 1);
  EXPECT_EQ(gloDBQuery->fieldByName("con_scaner").asString(), "x");
}

TEST_F(ConfiguracaoTest, EmptyTableAsksForTheConfiguration) {
  const std::string pergunta =
      "A aplicação deve ser configurada, caso contrario será finalizada. Deseja configurar agora?";
  // No backup, "Não": the program ends.
  respostas = {"mrNo"};
  {
    os::ScopedEndThrows seam;
    EXPECT_THROW(CarregarConfiguracao(passosEstacao), os::ProcessEndRequested);
  }
  ASSERT_EQ(dialogos.size(), 1u);
  EXPECT_EQ(dialogos[0].Mensagem, pergunta);

  // "Sim" where no configuration dialog is at hand: nothing could ever fill the table, the
  // program ends instead of asking again.
  respostas = {"mrYes"};
  {
    os::ScopedEndThrows seam;
    // A PassosEstacao without any function set, so there is no Configurar to call after the answer
    // "Sim".
    EXPECT_THROW(CarregarConfiguracao(PassosEstacao{}), os::ProcessEndRequested);
  }
  EXPECT_EQ(dialogos.size(), 2u);
  EXPECT_NE(log().find("Configuração do sistema indisponível."), std::string::npos);

  // A damaged backup is replayed once, then the operator is asked; "Sim" opens the configuration,
  // which writes the row.
  dialogos.clear();
  writeFileBytes(bkp(), "danificado");
  PassosEstacao passos;
  passos.Configurar = [this] {
    chamadas.push_back("configurar");
    EXPECT_FALSE(frmZaltorQZ->isEnabled());
    // Stands for the operator saving the dialog. The row is what ends the asking:
    // CarregarConfiguracao reads the table again afterwards and must find it.
    alterar("INSERT INTO tab_config_sistema (con_scaner) VALUES ('Escolhido')");
    return std::string("mrOk");
  };
  respostas = {"mrYes"};
  // Set to false first, so that the true expected below can come from nothing but this call.
  gloAguardarEnvio = false;
  CarregarConfiguracao(passos);
  EXPECT_EQ(chamadas, (std::vector<std::string>{"configurar"}));
  EXPECT_NE(log().find("não contém uma configuração válida"), std::string::npos) << log();
  EXPECT_EQ(dialogos.size(), 1u);
  EXPECT_TRUE(gloAguardarEnvio);
  EXPECT_TRUE(frmZaltorQZ->isEnabled());
  EXPECT_EQ(gloDBQuery->fieldByName("con_scaner").asString(), "Escolhido");
}

// A failing query is handled differently from an empty table: there is no question and no attempt
// at configuring, just the notice and the end of the program.
TEST_F(ConfiguracaoTest, UnreadableTableEndsTheProgram) {
  ASSERT_EQ(alterar("DROP TABLE tab_config_sistema"), "True");
  os::ScopedEndThrows seam;
  EXPECT_THROW(CarregarConfiguracao(passosEstacao), os::ProcessEndRequested);
  ASSERT_EQ(dialogos.size(), 1u);
  EXPECT_EQ(dialogos[0].Mensagem,
            "Erro consultando configuração do sistema.\r\nFinalizando o Zaltor.\r\nAo persistir o problema entre em "
            "contato com o suporte técnico.");
}

}  // namespace
