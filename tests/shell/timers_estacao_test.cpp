// The station's timer pool on the fake clock: the pool's own ticks, item 1 (every sixth tick, the
// update check with the scanner reserved around it, skipped while a client holds the scanner or a
// scan job runs), item 5 (every sixtieth tick), the busy rule that holds every item off, and the
// FTP intake (item 4) storing received files as pages. Then the tray, "&Fechar", the hide handler,
// "&Sair" and the close path.
#include "shell/timers_estacao.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "database/script_banco.h"
#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "platform/ui/code_button.h"
#include "platform/ui/icone_bandeja.h"
#include "shell/bandeja.h"
#include "shell/globais.h"
#include "shell/pool_timers.h"
#include "shell/servidor_ftp.h"
#include "shell/servidor_scanner.h"
#include "shell/untZaltor.h"
#include "tests/support/banco_teste.h"
#include "tests/support/envio_ftp.h"
#include "tests/support/https_test_service.h"
#include "tests/support/lpt/fabrica_porta_falsa.h"
#include "tests/support/lpt/fake_port.h"
#include "tests/support/os/scoped_end_throws.h"
#include "tests/support/relogio_falso.h"
#include "tests/support/respondedor_dialogo.h"
#include "tests/support/temp_dir.h"
#include "workflow/operador.h"
#include "workflow/telas.h"
#include "workflow/threads_envio.h"
#include "workflow/untDispositivo.h"

namespace fs = std::filesystem;
using archive_service::ReceivedRequest;
using archive_service::ServiceReply;

namespace {

TEST(PoolTimersRelogio, ItemsFireWhenTheirIntervalPassesOnTheClock) {
  RelogioFalso relogio;
  ui::TPoolTimers pool;
  pool.Agora = [] { return colaboradores::Relogio->Agora(); };
  std::vector<int> disparos;
  bool adiar = false;
  pool.AoDisparar = [&](int item) { disparos.push_back(item); };
  pool.Adiar = [&] { return adiar; };
  pool.Adicionar(1, 60000);
  pool.Adicionar(5, 10000);

  relogio.Avancar(std::chrono::milliseconds(9999));
  pool.Processar();
  EXPECT_TRUE(disparos.empty());
  relogio.Avancar(std::chrono::milliseconds(1));
  pool.Processar();
  EXPECT_EQ(disparos, (std::vector<int>{5}));
  // Several intervals passed count as one tick; items fire in number order.
  relogio.Avancar(std::chrono::milliseconds(50000));
  pool.Processar();
  EXPECT_EQ(disparos, (std::vector<int>{5, 1, 5}));

  // A disabled item never fires; enabling it starts its interval afresh.
  disparos.clear();
  pool.Habilitar(5, false);
  relogio.Avancar(std::chrono::milliseconds(30000));
  pool.Processar();
  EXPECT_TRUE(disparos.empty());
  pool.Habilitar(5, true);
  relogio.Avancar(std::chrono::milliseconds(9999));
  pool.Processar();
  EXPECT_TRUE(disparos.empty());
  relogio.Avancar(std::chrono::milliseconds(1));
  pool.Processar();
  EXPECT_EQ(disparos, (std::vector<int>{5}));

  // A tick that comes while the pool must wait is skipped, not kept for later.
  disparos.clear();
  adiar = true;
  relogio.Avancar(std::chrono::milliseconds(10000));
  pool.Processar();
  adiar = false;
  pool.Processar();
  EXPECT_TRUE(disparos.empty());
  relogio.Avancar(std::chrono::milliseconds(10000));
  pool.Processar();
  EXPECT_EQ(disparos, (std::vector<int>{1, 5}));

  // A pass started from inside a handler does nothing.
  disparos.clear();
  pool.AoDisparar = [&](int item) {
    disparos.push_back(item);
    pool.Processar();
  };
  relogio.Avancar(std::chrono::milliseconds(60000));
  pool.Processar();
  EXPECT_EQ(disparos, (std::vector<int>{1, 5}));
}

class TimersEstacao : public ::testing::Test {
 protected:
  void SetUp() override {
    UsarEstacaoServidorPC(dir);
    ChaveDados = "frase dos dados do timer";
    gloDiretorioTemp = dir.file("temp") + "/";
    gloDiretorioFTP = dir.file("ftp") + "/";
    fs::create_directories(gloDiretorioTemp);
    fs::create_directories(gloDiretorioFTP);
    std::vector<std::string> schema;
    MontarScriptBanco(schema);
    ASSERT_EQ(AbrirBancoEstacao("PC", ChaveDados, schema), "True");
    estacao = NomeComputadorTeste();
    ResponderDialogos(dialogos, respostas);
    Rotinas() = {};
    frmZaltorQZ = new TfrmZaltorQZ;
    ui::TPoolTimers& pool = PoolTimersZaltor();
    pool.RemoverTodos();
    // The scan job's start is the real one unless a test hands in its own.
    pool.AoDisparar = [this](int item) { tmrZaltorTimer(item, iniciarDigitalizacao); };
    gloContadorContratos = 0;
    gloUsuario = "operador1";
    gloVersaoSistema = 7;
    gloVersaoRegra = "5";  // stale: item 1 reads the rule version afresh
    gloModoFTP = false;
  }
  void TearDown() override {
    PoolTimersZaltor().RemoverTodos();
    PoolTimersZaltor().AoDisparar = nullptr;
    PoolTimersZaltor().Tag = 0;
    gloLPT.reset();
    std::string r;
    InicializaDB(nullptr, true, 1, r);
    delete frmZaltorQZ;
    frmZaltorQZ = nullptr;
    Rotinas() = {};
    DefinirRespondedorDialogo({});
    gloModoFTP = false;
    gloUrlVersaoExe.clear();
    gloUrlVersaoRegra.clear();
  }

  // The main form made again, running Ligacoes on its close and its hide, on a desktop with a tray
  // when temBandeja says so.
  void refazerFormulario(LigacoesFormulario Ligacoes) {
    Ligacoes.TemBandeja = [this] { return temBandeja; };
    delete frmZaltorQZ;
    frmZaltorQZ = new TfrmZaltorQZ(nullptr, {}, std::move(Ligacoes));
  }

  void sql(const std::string& comando) {
    std::string r;
    AlterarDB(nullptr, 1, gloNomeDB, gloArquivoLog, ChaveDados, comando, r);
    ASSERT_EQ(r, "True") << comando;
  }
  int contar(const std::string& consulta) {
    engine::ResultSet rs = gloDBSession->execute(gloNomeDB, consulta);
    return rs.rows.empty() ? -1 : engine::Field(rs.columns[0], &rs.rows[0][0]).asInteger();
  }
  // One tick of every due item after the clock moved on.
  // The button box of a local scan server on the fake port, its driver open.
  void ligarCaixa() {
    fabricaPorta.emplace(&porta);
    ASSERT_TRUE(CarregarDriverCaixa());
    porta.writes.clear();
  }
  // The green button held down (pin 10 low) or let go.
  void apertarVerde(bool apertado) { porta.SetPin(10, !apertado); }
  static constexpr uint8_t kLampadaPronta = 0x01;  // data line 0

  // The pool of a scan server with items 1 and 5 there but off: only the reservation watch runs.
  static ui::TPoolTimers& poolSoDaReserva() {
    ui::TPoolTimers& pool = PoolTimersZaltor();
    pool.Adicionar(kItemEnviarPendentes, 60000);
    pool.Adicionar(kItemContratos, 10000);
    pool.Adicionar(kItemReserva, 500);
    pool.Habilitar(kItemEnviarPendentes, false);
    pool.Habilitar(kItemContratos, false);
    return pool;
  }
  void tique(int ms) {
    relogio.Avancar(std::chrono::milliseconds(ms));
    PoolTimersZaltor().Processar();
  }
  std::string log() const {
    std::error_code ec;
    return fs::exists(gloArquivoLog, ec) ? windows1252ToUtf8(readFileBytes(gloArquivoLog)) : std::string();
  }

  PortasDBTeste portas;
  TempDir dir;
  IniciarDigitalizacao iniciarDigitalizacao = IniciarThreadDigitalizar;
  RelogioFalso relogio;
  lpt::FakePortState porta;
  std::optional<FabricaPortaFalsa> fabricaPorta;
  std::string estacao;
  bool temBandeja = false;
  std::vector<PedidoDialogo> dialogos;
  std::deque<std::string> respostas;
};

TEST_F(TimersEstacao, ResendItemActsOnItsFirstTickThenEverySixthWithTheFreshRuleVersion) {
  HttpsTestService servico;
  servico->addRule([&](const ReceivedRequest& r) -> std::optional<ServiceReply> {
    if (r.endpoint != "versao") return std::nullopt;
    return ServiceReply::text(r.path.find("exe") != std::string::npos ? "ok:7|0|100" : "ok:100|30|");
  });
  gloUrlVersaoExe = servico.url("/versao/exe");
  gloUrlVersaoRegra = servico.url("/versao/regra");
  sql("INSERT INTO tab_regra (reg_codigo, reg_versao, reg_release, reg_build) VALUES (1, 1, 0, 0)");
  ui::TPoolTimers& pool = PoolTimersZaltor();
  pool.Tag = 5;
  pool.Adicionar(kItemEnviarPendentes, 60000);
  auto pedidos = [&] { return servico->received("versao").size(); };

  tique(60000);
  EXPECT_EQ(pedidos(), 2u);  // program and rules: the rules are current (100), nothing installed
  EXPECT_EQ(pool.Tag, 0);
  EXPECT_TRUE(pool.Habilitado(kItemEnviarPendentes));
  EXPECT_EQ(gloDBOcupado.load(), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM tab_reserva"), 0);  // the station's reservation went again
  for (int i = 0; i < 5; ++i) tique(60000);
  EXPECT_EQ(pedidos(), 2u);
  tique(60000);
  EXPECT_EQ(pedidos(), 4u);

  // While the database is busy no tick reaches the item.
  {
    const OcupacaoDB ocupado;
    for (int i = 0; i < 6; ++i) tique(60000);
  }
  EXPECT_EQ(pedidos(), 4u);
  EXPECT_EQ(pool.Tag, 0);

  // A client holds the scanner: the resend runs, the update check waits.
  sql("INSERT INTO tab_reserva (res_usuario, res_computador, res_status) VALUES ('outro', 'CLIENTE1', 1)");
  for (int i = 0; i < 6; ++i) tique(60000);
  EXPECT_EQ(pedidos(), 4u);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM tab_reserva"), 1);
  sql("DELETE FROM tab_reserva");

  // A scan job under way (item 2 off): nothing after the count.
  pool.Adicionar(kItemReserva, 500);
  pool.Habilitar(kItemReserva, false);
  for (int i = 0; i < 6; ++i) tique(60000);
  EXPECT_EQ(pedidos(), 4u);
}

TEST_F(TimersEstacao, TheStationsReservationGoesAgainWhenTheRulesCannotBeRead) {
  PoolTimersZaltor().Tag = 5;
  PoolTimersZaltor().Adicionar(kItemEnviarPendentes, 60000);
  gloDBSession->execute(gloNomeDB, "DROP TABLE tab_regra");
  tique(60000);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM tab_reserva"), 0);
  EXPECT_NE(log().find("TIMERENVIARPENDENTES"), std::string::npos);
  EXPECT_TRUE(PoolTimersZaltor().Habilitado(kItemEnviarPendentes));
  EXPECT_EQ(gloDBOcupado.load(), 0);
}

TEST_F(TimersEstacao, ContractItemStartsTheUploadOnItsFirstTickAndEverySixtieth) {
  // An upload is a contract worker waiting for the interface after the tick; it runs out before
  // the next tick.
  int envios = 0;
  auto tiqueContando = [&] {
    tique(10000);
    envios += ThreadsEnvioAtivas();
    EXPECT_TRUE(AguardarThreadsEnvio(std::chrono::seconds(20)));
  };
  PoolTimersZaltor().Adicionar(kItemContratos, 10000);
  tiqueContando();
  EXPECT_EQ(envios, 1);
  for (int i = 0; i < 59; ++i) tiqueContando();
  EXPECT_EQ(envios, 1);
  tiqueContando();
  EXPECT_EQ(envios, 2);
  EXPECT_EQ(gloContadorContratos, 61);
  EXPECT_TRUE(PoolTimersZaltor().Habilitado(kItemContratos));
  {
    const PercursoConsultas percurso;
    for (int i = 0; i < 60; ++i) tiqueContando();
  }
  EXPECT_EQ(envios, 2);
  EXPECT_EQ(gloContadorContratos, 61);
}

TEST_F(TimersEstacao, FtpIntakeStoresOneReceivedFilePerTickAsThePagesOfTheReservingStation) {
  gloModoFTP = true;
  sql("INSERT INTO tab_documentos (doc_codigo, doc_titulo) VALUES (10, 'RG')");
  for (int pagina : {1, 2})
    sql("INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner, dod_extencao, dod_digitalizar, "
        "dod_ordem) VALUES (10, " +
        std::to_string(pagina) + ", 'CLIENTE1', 'jpg', True, 1)");
  sql("INSERT INTO tab_reserva (res_usuario, res_computador, res_status) VALUES ('outro', 'CLIENTE1', 1)");
  writeFileBytes(gloDiretorioFTP + "velho.jpg", std::string(20000, 'v'));  // left from before: removed
  ui::TPoolTimers& pool = poolSoDaReserva();

  tique(500);
  ASSERT_TRUE(pool.Existe(kItemFTP));
  EXPECT_FALSE(pool.Habilitado(kItemReserva));
  EXPECT_FALSE(fs::exists(gloDiretorioFTP + "velho.jpg"));

  // Nothing arrived yet: the item looks again.
  tique(100);
  EXPECT_TRUE(pool.Habilitado(kItemFTP));
  // A small file is thrown away; the page waits.
  writeFileBytes(gloDiretorioFTP + "a.jpg", std::string(5000, 'a'));
  tique(100);
  EXPECT_FALSE(fs::exists(gloDiretorioFTP + "a.jpg"));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM tab_documentos_digitalizados WHERE dod_arquivo IS NOT NULL"), 0);

  // A file still being written stays for a later tick: the wait is five seconds on the clock,
  // half a second apart.
  writeFileBytes(gloDiretorioFTP + "b.jpg", std::string(20000, 'b'));
  writeFileBytes(gloDiretorioFTP + "c.JPG", std::string(30000, 'c'));
  {
    const int aberto = ::open((gloDiretorioFTP + "b.jpg").c_str(), O_WRONLY);
    ASSERT_GE(aberto, 0);
    const int pausas = relogio.Pausas();
    tique(100);
    EXPECT_EQ(relogio.Pausas() - pausas, 10);
    ::close(aberto);
  }
  EXPECT_TRUE(fs::exists(gloDiretorioFTP + "b.jpg"));
  EXPECT_NE(log().find("Arquivo ainda em uso"), std::string::npos);

  // Two files at once: one per tick, in name order.
  tique(100);
  EXPECT_FALSE(fs::exists(gloDiretorioFTP + "b.jpg"));
  EXPECT_TRUE(fs::exists(gloDiretorioFTP + "c.JPG"));
  tique(100);
  EXPECT_FALSE(fs::exists(gloDiretorioFTP + "c.JPG"));
  for (int pagina : {1, 2}) {
    auto q = CriarQueryDB("qryPagina");
    std::string r;
    RecuperarArquivoDB(nullptr, gloArquivoLog, "p.jpg", gloNomeDB, "tab_documentos_digitalizados",
                       "doc_codigo = 10 AND dod_pagina = " + std::to_string(pagina) + " AND dod_owner = 'CLIENTE1'",
                       "dod_arquivo", dir.file(""), ChaveDados, r);
    ASSERT_EQ(r, "True");
    CryptFile(false, dir.file("p.jpg"), dir.file(""), ChaveDados, r);
    ASSERT_EQ(r, "True");
    EXPECT_EQ(readFileBytes(dir.file("p.jpg")), std::string(pagina == 1 ? 20000 : 30000, pagina == 1 ? 'b' : 'c'));
  }
  // The list is done: the reservation watch again.
  tique(100);
  EXPECT_FALSE(pool.Habilitado(kItemFTP));
  EXPECT_TRUE(pool.Habilitado(kItemReserva));
  EXPECT_TRUE(frmZaltorQZ->Sair1->isEnabled());
}

// A page the scanner sends while no reservation waits is kept and the scanner hears of a success;
// the log says so when it arrives, and again when the next reservation's job removes it. Pages
// that arrive during the job are the intake's and log no such line.
TEST_F(TimersEstacao, APageSentWithoutAReservationIsLoggedWhenItArrivesAndWhenItIsRemoved) {
  gloModoFTP = true;
  gloEnderecoEscutaFTP = "127.0.0.1";
  const std::uint16_t porta = PortaLivreFTP();
  writeFileBytes(dir.file("zaltor.conf"), "[ftp]\nsenha=s\nporta=" + std::to_string(porta) + "\n");
  setenv("ZALTOR_CONF", dir.file("zaltor.conf").c_str(), 1);
  struct Parar {
    ~Parar() {
      PararServidorFTP();
      unsetenv("ZALTOR_CONF");
      gloEnderecoEscutaFTP = "0.0.0.0";
    }
  } parar;
  ASSERT_TRUE(AtivarServidorFTP());
  sql("INSERT INTO tab_documentos (doc_codigo, doc_titulo) VALUES (10, 'RG')");
  sql("INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner, dod_extencao, dod_digitalizar, "
      "dod_ordem) VALUES (10, 1, 'CLIENTE1', 'jpg', True, 1)");
  ui::TPoolTimers& pool = poolSoDaReserva();

  // No reservation: kept, a success for the scanner, and logged.
  tique(500);
  ASSERT_EQ(EnviarPorFTP(porta, "zaltor:s", "cedo.jpg", std::string(20000, 'c')), CURLE_OK);
  for (int i = 0; i < 7; ++i)
    ASSERT_EQ(EnviarPorFTP(porta, "zaltor:s", "extra" + std::to_string(i) + ".tif", std::string(100, 'x')), CURLE_OK);
  EXPECT_TRUE(fs::exists(gloDiretorioFTP + "cedo.jpg"));
  EXPECT_NE(log().find("SERVIDORFTP=> Página \"cedo.jpg\" (20000 bytes) recebida sem reserva aguardando"),
            std::string::npos)
      << log();

  // The next reservation's job removes them all, and says which.
  sql("INSERT INTO tab_reserva (res_usuario, res_computador, res_status) VALUES ('outro', 'CLIENTE1', 1)");
  tique(500);
  ASSERT_TRUE(pool.Existe(kItemFTP));
  EXPECT_TRUE(ArquivosRecebidosFTP("jpg").empty());
  EXPECT_NE(log().find("TIMERRESERVA=> Excluídos da pasta FTP ao começar a digitalização para \"CLIENTE1\" 8 "
                       "arquivo(s) recebido(s) sem reserva aguardando: \"cedo.jpg\", \"extra0.tif\", \"extra1.tif\", "
                       "\"extra2.tif\", \"extra3.tif\" e mais 3"),
            std::string::npos)
      << log();

  // During the job a page is the intake's: no such line, and it becomes the page.
  ASSERT_EQ(EnviarPorFTP(porta, "zaltor:s", "na hora.jpg", std::string(20000, 'h')), CURLE_OK);
  EXPECT_EQ(log().find("na hora.jpg"), std::string::npos) << log();
  tique(100);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM tab_documentos_digitalizados WHERE dod_arquivo IS NOT NULL"), 1);

  // The list is done: what comes now waits for the next reservation again, and says so.
  tique(100);
  ASSERT_TRUE(pool.Habilitado(kItemReserva));
  ASSERT_EQ(EnviarPorFTP(porta, "zaltor:s", "tarde.jpg", std::string(20000, 't')), CURLE_OK);
  EXPECT_NE(log().find("Página \"tarde.jpg\" (20000 bytes) recebida sem reserva aguardando"), std::string::npos)
      << log();
}

TEST_F(TimersEstacao, TheButtonBoxStartsTheScanJobOnTheGreenButtonAndEndsWithTheList) {
  ligarCaixa();
  std::vector<std::string> trabalhos;
  iniciarDigitalizacao = [&](const std::string& estacaoReserva) { trabalhos.push_back(estacaoReserva); };
  sql("INSERT INTO tab_documentos (doc_codigo, doc_titulo) VALUES (10, 'RG')");
  sql("INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner, dod_extencao, dod_digitalizar, "
      "dod_ordem) VALUES (10, 1, 'CLIENTE1', 'jpg', True, 1)");
  sql("INSERT INTO tab_reserva (res_usuario, res_computador, res_status) VALUES ('outro', 'CLIENTE1', 1)");
  ui::TPoolTimers& pool = poolSoDaReserva();

  tique(500);
  EXPECT_EQ(porta.writes, (std::vector<uint8_t>{kLampadaPronta}));
  ASSERT_TRUE(pool.Existe(kItemDispositivo));
  EXPECT_EQ(pool.Intervalo(kItemDispositivo), 100);
  EXPECT_FALSE(pool.Habilitado(kItemReserva));

  tique(100);  // not pressed: it looks again
  EXPECT_TRUE(trabalhos.empty());
  EXPECT_TRUE(pool.Habilitado(kItemDispositivo));

  apertarVerde(true);
  tique(100);
  EXPECT_EQ(trabalhos, (std::vector<std::string>{"CLIENTE1"}));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM tab_reserva WHERE res_status = 2"), 1);
  EXPECT_FALSE(pool.Habilitado(kItemDispositivo));  // the scan job switches it on again

  // The client let the scanner go: both lamps off, the watch again.
  sql("DELETE FROM tab_reserva");
  pool.Habilitar(kItemDispositivo, true);
  tique(100);
  ASSERT_FALSE(porta.writes.empty());
  EXPECT_EQ(porta.writes.back(), 0);  // both lamps off
  EXPECT_FALSE(pool.Habilitado(kItemDispositivo));
  EXPECT_TRUE(pool.Habilitado(kItemReserva));

  // A box that fails: the reconfiguration question, and "no" ends the program.
  sql("INSERT INTO tab_reserva (res_usuario, res_computador, res_status) VALUES ('outro', 'CLIENTE1', 1)");
  porta.writeFails = true;
  respostas = {"mrNo"};
  const os::ScopedEndThrows finalizar;
  EXPECT_THROW(tique(500), os::ProcessEndRequested);
  ASSERT_FALSE(dialogos.empty());
  EXPECT_NE(dialogos.back().Mensagem.find("Deseja reconfigurar agora?"), std::string::npos);
}

// The work list read by item 2 and the reservation found at the press belong to one station: a
// reservation that passed to another station meanwhile ends the job, and item 2 reads that
// station's own list before anything is scanned or stored for it. Both scanning items.
TEST_F(TimersEstacao, AReservationThatPassedToAnotherStationNeverTakesTheFirstStationsList) {
  ligarCaixa();
  std::vector<std::string> trabalhos;
  iniciarDigitalizacao = [&](const std::string& estacaoReserva) {
    trabalhos.push_back(estacaoReserva + " " + gloDBQuery4->fieldByName("dod_owner").asString() + " " +
                        gloDBQuery4->fieldByName("doc_codigo").asString() + "-" +
                        gloDBQuery4->fieldByName("dod_pagina").asString());
  };
  sql("INSERT INTO tab_documentos (doc_codigo, doc_titulo) VALUES (10, 'RG')");
  sql("INSERT INTO tab_documentos (doc_codigo, doc_titulo) VALUES (20, 'CPF')");
  // The first station's first page is RG 1; the second station's is CPF 1, and it has an RG 1 too.
  sql("INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner, dod_extencao, dod_digitalizar, "
      "dod_ordem) VALUES (10, 1, 'CLIENTE1', 'jpg', True, 1)");
  sql("INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner, dod_extencao, dod_digitalizar, "
      "dod_ordem) VALUES (20, 1, 'CLIENTE2', 'jpg', True, 1)");
  sql("INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner, dod_extencao, dod_digitalizar, "
      "dod_ordem) VALUES (10, 1, 'CLIENTE2', 'jpg', True, 2)");
  ui::TPoolTimers& pool = poolSoDaReserva();

  for (const bool ftp : {false, true}) {
    SCOPED_TRACE(ftp ? "FTP" : "caixa de botões");
    gloModoFTP = ftp;
    const int itemDigitalizacao = ftp ? kItemFTP : kItemDispositivo;
    trabalhos.clear();
    sql("DELETE FROM tab_reserva");
    sql("INSERT INTO tab_reserva (res_usuario, res_computador, res_status) VALUES ('um', 'CLIENTE1', 1)");
    tique(500);
    ASSERT_TRUE(pool.Existe(itemDigitalizacao));
    ASSERT_FALSE(pool.Habilitado(kItemReserva));

    // The first station lets the scanner go and the second one takes it before the next press
    // (or the next file).
    sql("DELETE FROM tab_reserva");
    sql("INSERT INTO tab_reserva (res_usuario, res_computador, res_status) VALUES ('dois', 'CLIENTE2', 1)");
    apertarVerde(true);
    writeFileBytes(gloDiretorioFTP + "folha.jpg", std::string(20000, 'f'));
    tique(100);
    EXPECT_TRUE(trabalhos.empty());
    EXPECT_EQ(contar("SELECT COUNT(*) FROM tab_documentos_digitalizados WHERE dod_arquivo IS NOT NULL"), 0)
        << "nothing stored under another station's page";
    EXPECT_TRUE(pool.Habilitado(kItemReserva)) << "back to the reservation watch";
    EXPECT_FALSE(pool.Habilitado(itemDigitalizacao));

    // The watch reads the second station's list; its first page is the one scanned now.
    tique(500);
    writeFileBytes(gloDiretorioFTP + "folha.jpg", std::string(20000, 'f'));
    tique(100);
    if (ftp) {
      EXPECT_EQ(contar("SELECT COUNT(*) FROM tab_documentos_digitalizados WHERE dod_arquivo IS NOT NULL AND "
                       "doc_codigo = 20"),
                1);
      EXPECT_EQ(contar("SELECT COUNT(*) FROM tab_documentos_digitalizados WHERE dod_arquivo IS NOT NULL"), 1);
    } else {
      EXPECT_EQ(trabalhos, (std::vector<std::string>{"CLIENTE2 CLIENTE2 20-1"}));
    }
    apertarVerde(false);
    pool.Habilitar(itemDigitalizacao, false);
    pool.Habilitar(kItemReserva, true);
  }
}

TEST_F(TimersEstacao, FecharLogsOutAndKeepsTheWindowReachableWithoutATray) {
  refazerFormulario(LigacoesFormularioPrograma());
  sql("INSERT INTO tab_reserva (res_id, res_usuario, res_computador, res_status) VALUES (0, 'srv', " +
      TextoSQL(estacao) + ", 0)");
  sql("INSERT INTO tab_reserva (res_usuario, res_computador, res_status) VALUES ('x', " + TextoSQL(estacao) + ", 1)");
  sql("INSERT INTO tab_reserva (res_usuario, res_computador, res_status) VALUES ('y', 'CLIENTE1', 1)");
  sql("INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner) VALUES (10, 1, " +
      TextoSQL(estacao) + ")");
  sql("INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner) VALUES (10, 1, 'CLIENTE1')");

  temBandeja = false;
  AtivarIconeBandeja();
  EXPECT_FALSE(frmZaltorQZ->TrayIcon->Ativo());
  EXPECT_TRUE(frmZaltorQZ->isVisible());  // minimised on the task bar
  gloLogado = true;
  frmZaltorQZ->showNormal();
  frmZaltorQZ->btnSair->click();
  EXPECT_FALSE(gloLogado);
  EXPECT_TRUE(frmZaltorQZ->isVisible());
  EXPECT_TRUE(frmZaltorQZ->isMinimized());
  // This station's reservation and pages went; the server's own row and the client's stay.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM tab_reserva"), 2);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM tab_documentos_digitalizados"), 1);

  // With a tray the form goes away into it.
  temBandeja = true;
  AtivarIconeBandeja();
  EXPECT_TRUE(frmZaltorQZ->TrayIcon->Ativo());
  EXPECT_EQ(frmZaltorQZ->TrayIcon->Dica(), "Zaltor QZ");
  gloLogado = true;
  frmZaltorQZ->showNormal();
  frmZaltorQZ->btnSair->click();
  EXPECT_FALSE(gloLogado);
  EXPECT_FALSE(frmZaltorQZ->isVisible());
}

TEST_F(TimersEstacao, SairAsksOnAScanServerAndTheCloseBoxRunsTheClosePath) {
  int fechamentos = 0;
  // A main form made without a close path and a hide handler closes like any window, and its hide
  // logs nobody out.
  gloLogado = true;
  frmZaltorQZ->show();
  frmZaltorQZ->close();
  EXPECT_FALSE(frmZaltorQZ->isVisible());
  EXPECT_EQ(fechamentos, 0);
  EXPECT_TRUE(gloLogado);
  gloLogado = false;

  refazerFormulario({.AoFechar = [&] { ++fechamentos; }, .AoOcultar = FormHide});
  frmZaltorQZ->show();
  gloEstacaoServidor = true;
  respostas = {"mrNo", "mrYes"};
  frmZaltorQZ->Sair1->trigger();
  EXPECT_EQ(fechamentos, 0);
  ASSERT_EQ(dialogos.size(), 1u);
  EXPECT_EQ(dialogos[0].Mensagem,
            "Caso exista alguma reserva ou digitalização, a mesma será finalizada.\r\n\r\nDeseja prosseguir?");
  frmZaltorQZ->Sair1->trigger();
  EXPECT_EQ(fechamentos, 1);
  gloEstacaoServidor = false;
  frmZaltorQZ->Sair1->trigger();
  EXPECT_EQ(fechamentos, 2);
  EXPECT_EQ(dialogos.size(), 2u);
  frmZaltorQZ->close();  // the close box
  EXPECT_EQ(fechamentos, 3);
  gloEstacaoServidor = true;
  refazerFormulario({});  // the counter goes out of scope
}

TEST_F(TimersEstacao, TheClosePathEmptiesTheStationsWorkClosesTheDatabaseAndEnds) {
  temBandeja = true;
  refazerFormulario({});
  AtivarIconeBandeja();
  sql("INSERT INTO tab_reserva (res_usuario, res_computador, res_status) VALUES ('y', 'CLIENTE1', 1)");
  sql("INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner) VALUES (10, 1, 'CLIENTE1')");
  PoolTimersZaltor().Adicionar(kItemEnviarPendentes, 60000);
  const os::ScopedEndThrows finalizar;
  EXPECT_THROW(LigacoesFormularioPrograma().AoFechar(), os::ProcessEndRequested);
  EXPECT_EQ(PoolTimersZaltor().Quantidade(), 0);
  EXPECT_FALSE(frmZaltorQZ->TrayIcon->Ativo());
  ASSERT_EQ(AbrirBancoEstacao("PC", ChaveDados), "True");
  EXPECT_EQ(contar("SELECT COUNT(*) FROM tab_reserva"), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM tab_documentos_digitalizados"), 0);
}

}  // namespace
