// Scan-server reservations: the client's reservation view, the server's timer items 2 and 3 with
// the button box, and the scan job. The two-station tests run the client as a child process of
// this test program with its own computer name, work folder and remote session on the database
// this process serves.
#include "shell/reserva_scanner.h"

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "database/manutencao_db.h"
#include "database/script_banco.h"
#include "database/sql_texto.h"
#include "foundation/untCriptografia.h"
#include "foundation/untFuncoesWindows.h"
#include "platform/ui/code_button.h"
#include "shell/digitalizacao.h"
#include "shell/globais.h"
#include "shell/pool_timers.h"
#include "shell/reservas_abandonadas.h"
#include "shell/servidor_scanner.h"
#include "shell/timers_estacao.h"
#include "tests/platform/os/child_process.h"
#include "tests/support/banco_teste.h"
#include "tests/support/esperar_eventos.h"
#include "tests/support/estacao_cliente_teste.h"
#include "tests/support/imaging/fabrica_scanner_teste.h"
#include "tests/support/imaging/fake_scanner.h"
#include "tests/support/imaging/sane_test_folder.h"
#include "tests/support/lpt/fabrica_porta_falsa.h"
#include "tests/support/lpt/fake_port.h"
#include "tests/support/nome_computador_teste.h"
#include "tests/support/os/scoped_end_throws.h"
#include "tests/support/relogio_falso.h"
#include "tests/support/respondedor_dialogo.h"
#include "tests/workflow/captura_tela.h"
#include "tests/workflow/paginas_teste.h"
#include "tests/workflow/visao_falsa.h"
#include "workflow/assistente.h"
#include "workflow/configuracao_estacao.h"
#include "workflow/operador.h"
#include "workflow/untDispositivo.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using paginas_teste::sqlPaginas;

// One tick of the server's timer items 2 and 3, as the pool runs them.
void TimerReserva() { tmrZaltorTimer(kItemReserva); }
void TimerDispositivo() { tmrZaltorTimer(kItemDispositivo); }

class Reserva : public BancoTeste {
 protected:
  void SetUp() override {
    BancoTeste::SetUp();
    std::vector<std::string> script;
    MontarScriptBanco(script);
    ASSERT_EQ(abrirServidor(script), "True");
    ChaveDados = kChaveTeste;
    gloUsuario = "operador";
    gloVersaoSistema = 312;
    gloTimeoutReserva = 10;
    gloContadorPagina = 0;
    gloModoFTP = false;
    gloDiretorioTemp = dir.file("tmp") + "/";
    fs::create_directories(gloDiretorioTemp);
    ASSERT_EQ(alterar("INSERT INTO tab_documentos VALUES (7, 'RG', 2);INSERT INTO tab_documentos VALUES (9, 'CPF', 1);"
                      "INSERT INTO tab_reserva VALUES (0, 'servidor', 'PC', '2026-12-17', 0, 312, '0');"),
              "True");
    gloVisaoAssistente = &visao;
    ResponderDialogos(pedidos, respostas);
    painel.resize(600, 300);
    ASSERT_TRUE(CarregarDriverCaixa());
    porta.writes.clear();
  }
  void TearDown() override {
    EsperarEventos([] { return TThreadDigitalizar::Ativos() == 0; }, 30s);
    auto& pool = PoolTimersZaltor();
    pool.RemoverTodos();
    pool.AoDisparar = nullptr;
    gloLPT.reset();
    DefinirRespondedorDialogo(nullptr);
    DefinirNomeComputador("");
    gloVisaoAssistente = nullptr;
    BancoTeste::TearDown();
  }

  // The server's timer items, run by the pool as the main form's handler runs them.
  void ligarTimersServidor() {
    auto& pool = PoolTimersZaltor();
    pool.RemoverTodos();
    InstalarTimersEstacao();
    pool.Adicionar(kItemReserva, 500);
  }

  std::vector<std::vector<std::string>> reservas() {
    auto q = CriarQueryDB("qryReservas");
    EXPECT_EQ(consultar("SELECT res_usuario, res_computador, res_status FROM tab_reserva WHERE res_id <> 0 ORDER BY "
                        "res_id",
                        q.get()),
              "True");
    std::vector<std::vector<std::string>> r;
    for (q->first(); !q->eof(); q->next())
      r.push_back({q->fieldByName("res_usuario").asString(), q->fieldByName("res_computador").asString(),
                   std::to_string(q->fieldByName("res_status").asInteger())});
    return r;
  }

  int paginasSemImagem(const std::string& dono) {
    auto q = CriarQueryDB("qryFaltam");
    EXPECT_EQ(
        consultar("SELECT doc_codigo FROM tab_documentos_digitalizados WHERE dod_arquivo is null AND dod_owner = " +
                      TextoSQL(dono),
                  q.get()),
        "True");
    return q->recordCount();
  }

  // The stored page, deciphered: an image.
  QImage paginaGuardada(const std::string& dono, int doc, int pagina) {
    const auto linhas =
        cru("SELECT dod_arquivo FROM tab_documentos_digitalizados WHERE doc_codigo = " + std::to_string(doc) +
            " AND dod_pagina = " + std::to_string(pagina) + " AND dod_owner = '" +
            CryptString(true, dono, kChaveTeste) + "'")
            .rows;
    if (linhas.empty() || !std::holds_alternative<engine::Blob>(linhas[0][0])) return {};
    const std::string arquivo = dir.file("lida.jpg");
    writeFileBytes(arquivo, std::get<engine::Blob>(linhas[0][0]).bytes);
    std::string r;
    CryptFile(false, arquivo, dir.path().string() + "/", kChaveTeste, r);
    return r == "True" ? QImage(QString::fromStdString(arquivo)) : QImage();
  }

  VisaoFalsa visao;
  QWidget painel;
  lpt::FakePortState porta;
  FabricaPortaFalsa fabricaPorta{&porta};
  // SANE unless a test installs a fake scanner.
  ScannerSaneInstalado scannerSane;
  std::optional<FabricaScannerFalsa> falso;
  std::vector<PedidoDialogo> pedidos;
  std::deque<std::string> respostas;
  const int& avancos = visao.avancos;  // Avançar clicked by the program
  os::ScopedEndThrows fimLancaExcecao;
};

// ---- The client's view ------------------------------------------------------------------------

TEST_F(Reserva, ViewHasItsComponentsInOrderAndWaitsForTheFirstTick) {
  gloPermiteAvancar = true;
  TVisaoReserva* v = MontarReservaScanner(&painel);
  EXPECT_FALSE(gloPermiteAvancar);
  const QObjectList filhos = painel.children();
  ASSERT_GE(filhos.size(), 5);
  EXPECT_EQ(filhos[0], v->Timer);
  EXPECT_EQ(filhos[1], v->btnReservar);
  EXPECT_EQ(filhos[2], v->DataSource);
  EXPECT_EQ(filhos[3], v->Grid);
  EXPECT_EQ(filhos[4], v->btnCancelar);
  EXPECT_EQ(v->Timer->interval(), 1000);
  EXPECT_TRUE(v->Timer->isActive());
  EXPECT_EQ(v->btnReservar->text(), "&Reservar Scanner");
  EXPECT_EQ(v->btnReservar->geometry(), QRect(300 - 2 - 200, 300 - 5 - 25, 200, 25));
  EXPECT_FALSE(v->btnReservar->isEnabled());
  EXPECT_EQ(v->btnCancelar->text(), "&Cancelar Reserva");
  EXPECT_EQ(v->btnCancelar->geometry(), QRect(302, 270, 150, 25));
  EXPECT_FALSE(v->btnCancelar->isEnabled());
  EXPECT_EQ(v->Grid->geometry(), QRect(5, 5, 590, 300 - 25 - 10));
  EXPECT_FALSE(v->DataSource->property("enabled").toBool());

  ReservaTimer(v);
  EXPECT_TRUE(v->btnReservar->isEnabled());
  EXPECT_FALSE(v->btnCancelar->isEnabled());
  EXPECT_TRUE(visao.voltar);
  EXPECT_TRUE(v->Timer->isActive());
}

TEST_F(Reserva, ReserveThenTheTickPutsItInState1AndTheGridListsThePages) {
  DefinirNomeComputador("CLIENTE1");
  ASSERT_EQ(alterar(sqlPaginas("CLIENTE1")), "True");
  painel.resize(672, 300);  // the main form's screen area
  TVisaoReserva* v = MontarReservaScanner(&painel);
  ReservaTimer(v);
  v->btnReservar->click();
  EXPECT_TRUE(pedidos.empty());
  EXPECT_FALSE(visao.avancar);
  EXPECT_EQ(reservas(), (std::vector<std::vector<std::string>>{{"operador", "CLIENTE1", "0"}}));
  const auto linha = cru("SELECT res_hora, res_versaoexe, res_statusbkp FROM tab_reserva WHERE res_id > 0").rows.at(0);
  EXPECT_EQ(std::get<std::string>(linha[0]).substr(0, 10), QDate::currentDate().toString("yyyy-MM-dd").toStdString());
  EXPECT_EQ(linha[1], engine::Value(std::int64_t{312}));

  ReservaTimer(v);
  EXPECT_EQ(reservas(), (std::vector<std::vector<std::string>>{{"operador", "CLIENTE1", "1"}}));
  EXPECT_EQ(v->btnReservar->text(), "Scaner Reservado. Aguarde...");
  EXPECT_FALSE(v->btnReservar->isEnabled());
  EXPECT_TRUE(v->btnCancelar->isEnabled());
  EXPECT_FALSE(visao.voltar);
  EXPECT_EQ(gloContadorPagina, 3);
  ASSERT_EQ(v->Grid->rowCount(), 3);
  EXPECT_EQ(v->Grid->item(0, 0)->text(), "operador");
  EXPECT_EQ(v->Grid->item(0, 1)->text(), "RG");
  EXPECT_EQ(v->Grid->item(2, 1)->text(), "CPF");
  EXPECT_EQ(v->Grid->item(1, 2)->text(), "2");
  EXPECT_EQ(v->Grid->item(0, 3)->text(), "Digitalizar");
  EXPECT_TRUE(v->Grid->isColumnHidden(4));
  EXPECT_TRUE(v->Grid->isColumnHidden(5));
  EXPECT_EQ(v->Grid->columnWidth(0), 75);
  EXPECT_EQ(v->Grid->columnWidth(1), 365);
  EXPECT_TRUE(v->DataSource->property("enabled").toBool());

  // The first page arrives: the grid follows and its cursor stands on the next page to scan.
  ASSERT_EQ(
      alterar("UPDATE tab_documentos_digitalizados SET dod_arquivo = 'x' WHERE doc_codigo = 7 AND dod_pagina = 1"),
      "True");
  ReservaTimer(v);
  EXPECT_EQ(v->Grid->item(0, 3)->text(), "Digitalizado");
  EXPECT_EQ(v->Grid->currentRow(), 1);
  painel.show();
  EXPECT_FALSE(SalvarCapturaTela(&painel, "reserva-scanner").empty());

  // The last pages arrive: the reservation ends and the wizard moves on by itself.
  ASSERT_EQ(alterar("UPDATE tab_documentos_digitalizados SET dod_arquivo = 'x'"), "True");
  ReservaTimer(v);
  EXPECT_TRUE(reservas().empty());
  EXPECT_EQ(avancos, 1);
  EXPECT_TRUE(visao.avancar);
  EXPECT_TRUE(visao.voltar);
  EXPECT_FALSE(v->Timer->isActive());
}

// At every tick the grid shows what the tables hold: the holder's pages while a reservation
// holds the scanner, nothing once it is gone, whether the holder cancelled or finished.
TEST_F(Reserva, TheGridFollowsTheTablesWhenAReservationEnds) {
  const std::string reservaDe =
      "INSERT INTO tab_reserva (res_usuario, res_computador, res_hora, res_status, "
      "res_versaoexe, res_statusbkp) VALUES ('ana', 'CLIENTEA', '2026-12-17', 1, 312, '0');";
  const std::string doA = " WHERE dod_owner = 'CLIENTEA'";
  // Each step changes the tables, then one tick runs; the grid shows that many lines, of which
  // that many wait for their page.
  struct Passo {
    std::string sql;
    int linhas, faltam;
  };
  struct Caso {
    const char* nome;
    std::vector<Passo> passos;
  } casos[] = {
      {"the holder cancels",
       {{"", 3, 3},
        {"DELETE FROM tab_documentos_digitalizados" + doA + ";DELETE FROM tab_reserva WHERE res_id > 0", 0, 0}}},
      {"the holder's last page lands and its view ends the reservation",
       {{"UPDATE tab_documentos_digitalizados SET dod_arquivo = 'x'" + doA + " AND doc_codigo = 7", 3, 1},
        {"UPDATE tab_documentos_digitalizados SET dod_arquivo = 'x'" + doA, 3, 0},
        {"DELETE FROM tab_reserva WHERE res_id > 0", 0, 0}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // This station watches, with a request of its own waiting to be scanned.
    DefinirNomeComputador("SERVIDOR");
    ASSERT_EQ(alterar(sqlPaginas("SERVIDOR") + sqlPaginas("CLIENTEA") + reservaDe), "True");
    gloContadorPagina = 0;
    QWidget tela;
    tela.resize(600, 300);
    TVisaoReserva* v = MontarReservaScanner(&tela);
    for (std::size_t i = 0; i < c.passos.size(); ++i) {
      SCOPED_TRACE("passo " + std::to_string(i));
      const Passo& p = c.passos[i];
      if (!p.sql.empty()) {
        ASSERT_EQ(alterar(p.sql), "True");
      }
      ReservaTimer(v);
      ASSERT_EQ(v->Grid->rowCount(), p.linhas);
      int faltam = 0;
      for (int l = 0; l < p.linhas; ++l) {
        EXPECT_EQ(v->Grid->item(l, 0)->text(), "ana");
        if (v->Grid->item(l, 3)->text() == "Digitalizar") ++faltam;
      }
      EXPECT_EQ(faltam, p.faltam);
    }
    EXPECT_EQ(v->btnReservar->text(), "&Reservar Scanner");
    cru("DELETE FROM tab_documentos_digitalizados");
  }
}

TEST_F(Reserva, AStationThatFindsTheScannerTakenGetsTheHoldersNameAndNoRow) {
  DefinirNomeComputador("CLIENTE2");
  TVisaoReserva* v = MontarReservaScanner(&painel);
  ReservaTimer(v);
  // Another station reserved between this station's last tick and its click.
  ASSERT_EQ(alterar("INSERT INTO tab_reserva (res_usuario, res_computador, res_hora, res_status, res_versaoexe, "
                    "res_statusbkp) VALUES ('fulano', 'CLIENTE1', '2026-12-17', 0, 312, '0')"),
            "True");
  v->btnReservar->click();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, "Scanner reservado pelo usuário: \"fulano\".\r\nFavor aguardar.");
  EXPECT_EQ(reservas(), (std::vector<std::vector<std::string>>{{"fulano", "CLIENTE1", "0"}}));
  EXPECT_TRUE(visao.voltar);
  ReservaTimer(v);
  EXPECT_FALSE(v->btnReservar->isEnabled());
  EXPECT_EQ(v->btnReservar->text(), "Scaner Reservado. Aguarde...");
  EXPECT_FALSE(v->btnCancelar->isEnabled());
  // The holder's pages are none: the view waits, it never ends another station's reservation.
  EXPECT_EQ(reservas().size(), 1u);
  EXPECT_EQ(avancos, 0);
}

TEST_F(Reserva, TimeOutZeroCancelsTheStationsOwnReservationAndItsRequest) {
  DefinirNomeComputador("CLIENTE1");
  ASSERT_EQ(alterar(sqlPaginas("CLIENTE1") + sqlPaginas("CLIENTE3") +
                    "INSERT INTO tab_pacotes (pac_owner, pac_status) VALUES ('CLIENTE1', -1);"),
            "True");
  gloTimeoutReserva = 0;
  TVisaoReserva* v = MontarReservaScanner(&painel);
  ReservaTimer(v);
  v->btnReservar->click();
  ReservaTimer(v);  // state 1; "&Cancelar Reserva" enabled
  EXPECT_TRUE(v->btnCancelar->isEnabled());
  EXPECT_EQ(reservas().size(), 1u);
  ReservaTimer(v);  // the time-out
  EXPECT_TRUE(reservas().empty());
  EXPECT_EQ(paginasSemImagem("CLIENTE1"), 0);
  EXPECT_EQ(paginasSemImagem("CLIENTE3"), 3);
  EXPECT_EQ(cru("SELECT count(*) FROM tab_pacotes").rows.at(0).at(0), engine::Value(std::int64_t{0}));
  EXPECT_FALSE(v->Timer->isActive());
  EXPECT_NE(log().find("Tempo de reserva esgotado"), std::string::npos);
}

TEST_F(Reserva, CancelButtonEndsTheReservation) {
  DefinirNomeComputador("CLIENTE1");
  ASSERT_EQ(alterar(sqlPaginas("CLIENTE1")), "True");
  TVisaoReserva* v = MontarReservaScanner(&painel);
  ReservaTimer(v);
  v->btnReservar->click();
  ReservaTimer(v);
  v->btnCancelar->click();
  EXPECT_TRUE(reservas().empty());
  EXPECT_FALSE(v->Timer->isActive());
  EXPECT_EQ(paginasSemImagem("CLIENTE1"), 0);
  // The presence row of the server stays.
  EXPECT_EQ(cru("SELECT count(*) FROM tab_reserva WHERE res_id = 0").rows.at(0).at(0), engine::Value(std::int64_t{1}));
}

// ---- The server's items and the scan job ------------------------------------------------------

TEST_F(Reserva, ServerScansOnGreenOnlyAndStoresEachPageInTheClientsRow) {
  SaneTestFolder sane;
  gloScanner = "test:0";
  ASSERT_EQ(alterar(sqlPaginas("CLIENTE1") +
                    "INSERT INTO tab_reserva (res_usuario, res_computador, res_hora, res_status, res_versaoexe, "
                    "res_statusbkp) VALUES ('operador', 'CLIENTE1', '2026-12-17', 1, 312, '0');"),
            "True");
  auto& pool = PoolTimersZaltor();
  pool.RemoverTodos();
  pool.Adicionar(kItemReserva, 500);
  pool.Habilitar(kItemReserva, false);

  // Item 2: the work list, the ready lamp, item 3.
  TimerReserva();
  EXPECT_EQ(porta.writes, (std::vector<uint8_t>{0x01}));
  EXPECT_TRUE(pool.Existe(kItemDispositivo));
  EXPECT_FALSE(pool.Habilitado(kItemReserva));
  pool.Habilitar(kItemDispositivo, false);

  // Red alone, or no button: nothing happens.
  for (const bool vermelho : {true, false}) {
    porta.SetPin(11, !vermelho);
    TimerDispositivo();
    EXPECT_TRUE(pool.Habilitado(kItemDispositivo));
    pool.Habilitar(kItemDispositivo, false);
    EXPECT_EQ(reservas()[0][2], "1");
  }
  porta.SetPin(11, true);
  EXPECT_EQ(porta.writes.size(), 1u);

  // Green: state 2, the job scans and stores, state 1 again, the lamps.
  porta.SetPin(10, false);
  std::string statusDuranteJob;
  TimerDispositivo();
  EXPECT_EQ(reservas()[0][2], "2");
  ASSERT_TRUE(EsperarEventos([] { return TThreadDigitalizar::Ativos() == 0; }));
  EXPECT_EQ(reservas()[0][2], "1");
  EXPECT_TRUE(pool.Habilitado(kItemDispositivo));
  EXPECT_EQ(porta.writes, (std::vector<uint8_t>{0x01, 0x00, 0x02, 0x00, 0x01}));
  const QImage pagina = paginaGuardada("CLIENTE1", 7, 1);
  EXPECT_FALSE(pagina.isNull());
  EXPECT_EQ(paginasSemImagem("CLIENTE1"), 2);
  // Stored enciphered: the raw column is no JPEG.
  const auto bruto = cru("SELECT dod_arquivo FROM tab_documentos_digitalizados WHERE doc_codigo = 7 AND dod_pagina = 1")
                         .rows.at(0)
                         .at(0);
  EXPECT_FALSE(std::get<engine::Blob>(bruto).bytes.starts_with("\xFF\xD8"));

  // The two other pages, then the list is at its end: both lamps off, back to item 2.
  for (int i = 0; i < 2; ++i) {
    pool.Habilitar(kItemDispositivo, false);
    TimerDispositivo();
    ASSERT_TRUE(EsperarEventos([] { return TThreadDigitalizar::Ativos() == 0; }));
  }
  EXPECT_EQ(paginasSemImagem("CLIENTE1"), 0);
  pool.Habilitar(kItemDispositivo, false);
  porta.writes.clear();
  TimerDispositivo();
  EXPECT_EQ(porta.writes, (std::vector<uint8_t>{0x00}));
  EXPECT_TRUE(pool.Habilitado(kItemReserva));
  EXPECT_FALSE(pool.Habilitado(kItemDispositivo));
  EXPECT_TRUE(pedidos.empty());
}

TEST_F(Reserva, AFailedScanKeepsState1AndTheSamePage) {
  SaneTestFolder sane("read-status-code \"SANE_STATUS_JAMMED\"\n");
  gloScanner = "test:0";
  ASSERT_EQ(alterar(sqlPaginas("CLIENTE1") +
                    "INSERT INTO tab_reserva (res_usuario, res_computador, res_hora, res_status, res_versaoexe, "
                    "res_statusbkp) VALUES ('operador', 'CLIENTE1', '2026-12-17', 1, 312, '0');"),
            "True");
  auto& pool = PoolTimersZaltor();
  pool.RemoverTodos();
  TimerReserva();
  porta.SetPin(10, false);
  pool.Habilitar(kItemDispositivo, false);
  TimerDispositivo();
  ASSERT_TRUE(EsperarEventos([] { return TThreadDigitalizar::Ativos() == 0; }));
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, std::string(kMsgVerifiqueScanner) + "test:0");
  EXPECT_EQ(reservas()[0][2], "1");
  EXPECT_EQ(gloDBQuery4->recNo(), 1);
  EXPECT_EQ(paginasSemImagem("CLIENTE1"), 3);
  EXPECT_TRUE(pool.Habilitado(kItemDispositivo));
  EXPECT_EQ(porta.writes, (std::vector<uint8_t>{0x01, 0x00, 0x02, 0x00, 0x01}));
}

// An unplugged box: the job's first lamp command fails, the program says why and ends.
TEST_F(Reserva, AnUnpluggedBoxEndsTheScanJobWithTheDevicesText) {
  porta.SetPin(13, true);
  TrabalhoDigitalizar t;
  t.Scanner = "test:0";
  t.ArquivoLog = gloArquivoLog;
  t.DocCodigo = "7";
  t.Pagina = "1";
  t.Dono = "CLIENTE1";
  t.Arquivo = gloDiretorioTemp + "7-1.jpg";
  t.ItemTimer = kItemDispositivo;
  EXPECT_THROW(ThreadDigitalizar(t), os::ProcessEndRequested);
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, "ThreadDigitalizar: Dispositivo não encontrado.");
  EXPECT_FALSE(fs::exists(t.Arquivo));
}

// A client that logs off while its page is being scanned takes its rows along: the page has
// nowhere to go, the operator at the scanner is told so, and the server goes on watching.
TEST_F(Reserva, AClientLoggingOffMidScanLeavesTheServerRunning) {
  auto scanner = std::make_shared<imaging::FakeScannerState>();
  falso.emplace(scanner);
  gloScanner = "Fake Scanner";
  ASSERT_EQ(alterar(sqlPaginas("CLIENTE1") +
                    "INSERT INTO tab_reserva (res_usuario, res_computador, res_hora, res_status, res_versaoexe, "
                    "res_statusbkp) VALUES ('operador', 'CLIENTE1', '2026-12-17', 1, 312, '0');"),
            "True");
  scanner->onRead = [this](int) {
    // What the client's log-off does on the server's database.
    const std::string dono = "'" + CryptString(true, "CLIENTE1", kChaveTeste) + "'";
    cru("DELETE FROM tab_reserva WHERE res_id > 0 AND res_computador = " + dono);
    cru("DELETE FROM tab_documentos_digitalizados WHERE dod_owner = " + dono);
  };
  auto& pool = PoolTimersZaltor();
  pool.RemoverTodos();
  TimerReserva();
  porta.SetPin(10, false);
  pool.Habilitar(kItemDispositivo, false);
  TimerDispositivo();
  ASSERT_TRUE(EsperarEventos([] { return TThreadDigitalizar::Ativos() == 0; }));
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem,
            "A página 1 do documento 7 da estação \"CLIENTE1\" não foi guardada: a estação não tem mais essa página "
            "a digitalizar.");
  EXPECT_NE(log().find("não foi guardada"), std::string::npos) << log();
  EXPECT_FALSE(fs::exists(gloDiretorioTemp + "7-1.jpg"));
  // The next tick finds nobody waiting: lamps off, item 2 watches again.
  TimerDispositivo();
  EXPECT_EQ(porta.writes.back(), 0x00);
  EXPECT_TRUE(pool.Habilitado(kItemReserva) || !pool.Existe(kItemReserva));
  EXPECT_FALSE(pool.Habilitado(kItemDispositivo));
}

// ---- The server's watch over the reservations --------------------------------------------------

// A station without its session loses its reservation once that has lasted the tolerance; any
// reservation goes a minute after its own time-out, counted from the first pass that saw it.
TEST(VigiaReservas, FreesAStationWithoutSessionAfterTheToleranceAndAnyReservationAfterItsTimeOut) {
  using std::chrono::minutes;
  using std::chrono::seconds;
  struct Passo {
    seconds quando;
    bool conectada;
  };
  struct Caso {
    const char* nome;
    int tempoReserva;
    std::vector<Passo> passos;
    std::optional<MotivoLiberacao> esperado;  // at the last pass
  } casos[] = {
      {"connected and young", 10, {{seconds(0), true}, {minutes(5), true}}, std::nullopt},
      {"without session for less than the tolerance",
       10,
       {{seconds(0), true}, {seconds(1), false}, {seconds(10), false}},
       std::nullopt},
      {"without session for the tolerance",
       10,
       {{seconds(0), true}, {seconds(1), false}, {seconds(11), false}},
       MotivoLiberacao::SemSessao},
      {"a session back within the tolerance starts it again",
       10,
       {{seconds(0), false}, {seconds(9), true}, {seconds(10), false}, {seconds(19), false}},
       std::nullopt},
      {"connected, a second short of the time-out and its minute",
       10,
       {{seconds(0), true}, {minutes(11) - seconds(1), true}},
       std::nullopt},
      {"connected at the time-out and its minute",
       10,
       {{seconds(0), true}, {minutes(11), true}},
       MotivoLiberacao::TempoEsgotado},
      {"a time-out of 0 minutes", 0, {{seconds(0), true}, {minutes(1), true}}, MotivoLiberacao::TempoEsgotado},
  };
  const VigiaReservas::Instante inicio{std::chrono::hours(100)};
  const ReservaCliente reserva{42, "maria", "CLIENTE1"};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    VigiaReservas vigia;
    std::vector<ReservaALiberar> liberar;
    for (const Passo& p : c.passos) {
      liberar = vigia.Avaliar(
          {reserva}, [&p](const std::string& estacao) { return estacao == "CLIENTE1" && p.conectada; },
          inicio + p.quando, minutes(c.tempoReserva));
    }
    if (!c.esperado) {
      EXPECT_TRUE(liberar.empty());
      continue;
    }
    ASSERT_EQ(liberar.size(), 1u);
    EXPECT_EQ(liberar[0].Reserva.Id, 42);
    EXPECT_EQ(liberar[0].Motivo, *c.esperado);
  }
  // The log names the station, the operator and why.
  EXPECT_EQ(TextoReservaLiberada({reserva, MotivoLiberacao::TempoEsgotado}, 10),
            "Reserva do scanner liberada: estação \"CLIENTE1\", usuário \"maria\"; o tempo de reserva de 10 "
            "minuto(s) se esgotou sem que a estação a cancelasse.");
}

// ---- Two stations -----------------------------------------------------------------------------

// The client station, run as a child process of this program (skipped when run directly).
TEST(EstacaoClienteReserva, Filho) {
  const char* modo = std::getenv("ZALTOR_RESERVA_MODO");
  if (!modo) GTEST_SKIP() << "só roda como estação cliente de outro teste";
  const std::string pasta = std::getenv("ZALTOR_RESERVA_PASTA");
  const std::string nome = std::getenv("ZALTOR_RESERVA_NOME");
  std::ofstream saida(pasta + "/resultado.txt");
  os::ScopedEndThrows fim;
  const PortasDBTeste portasDB(std::atoi(std::getenv("ZALTOR_RESERVA_PORTA")),
                               std::atoi(std::getenv("ZALTOR_RESERVA_ADMIN")));
  UsarEstacaoClienteTeste(nome, pasta, kChaveTeste, std::getenv("ZALTOR_RESERVA_USUARIO"));
  std::vector<PedidoDialogo> pedidos;
  std::deque<std::string> respostas;
  ResponderDialogos(pedidos, respostas);
  InstalarRedeDB();
  std::string r;
  r = ConectarBancoCliente();
  ASSERT_EQ(r, "True");
  VisaoFalsa visao;
  gloVisaoAssistente = &visao;
  const int& avancos = visao.avancos;
  QWidget painel;
  painel.resize(600, 300);
  TVisaoReserva* v = MontarReservaScanner(&painel);
  ASSERT_TRUE(EsperarEventos([v] { return v->btnReservar->isEnabled(); }));
  if (const char* inicio = std::getenv("ZALTOR_RESERVA_INICIO")) {
    const auto alvo = std::chrono::system_clock::time_point(std::chrono::milliseconds(std::atoll(inicio)));
    std::this_thread::sleep_until(alvo);
  }
  v->btnReservar->click();
  if (std::string(modo) == "digitalizar") {
    EsperarEventos([&avancos] { return avancos > 0; }, 90s);
  } else if (std::string(modo) == "segurar") {
    // Holds the scanner until it is killed.
    EsperarEventos([] { return false; }, 120s);
  } else {
    EsperarEventos([] { return false; }, 1500ms);
  }
  saida << "avancos=" << avancos << "\n";
  for (const auto& p : pedidos) saida << "mensagem=" << p.Mensagem << "\n";
  saida.close();
  Rotinas() = {};
  gloVisaoAssistente = nullptr;
  InicializaDB(nullptr, false, 1, r);
}

class DuasEstacoes : public Reserva {
 protected:
  // This station serves its database to the client stations' remote sessions.
  void SetUp() override {
    InstalarRedeDB();
    Reserva::SetUp();
  }
  void TearDown() override {
    Reserva::TearDown();
    engine::server::uninstall();
  }

  // Starts a client station named nome in a folder of its own.
  std::unique_ptr<ChildProcess> cliente(const std::string& nome, const std::string& usuario, const std::string& modo,
                                        const std::string& inicio = "") {
    const auto portas = engine::server::listeningPorts(*gloDBEngine);
    EXPECT_TRUE(portas);
    const std::string pasta = dir.file("cliente-" + nome);
    fs::create_directories(pasta);
    pastas[nome] = pasta;
    setenv("ZALTOR_RESERVA_MODO", modo.c_str(), 1);
    setenv("ZALTOR_RESERVA_PASTA", pasta.c_str(), 1);
    setenv("ZALTOR_RESERVA_NOME", nome.c_str(), 1);
    setenv("ZALTOR_RESERVA_USUARIO", usuario.c_str(), 1);
    setenv("ZALTOR_RESERVA_PORTA", std::to_string(portas->main).c_str(), 1);
    setenv("ZALTOR_RESERVA_ADMIN", std::to_string(portas->admin).c_str(), 1);
    if (inicio.empty())
      unsetenv("ZALTOR_RESERVA_INICIO");
    else
      setenv("ZALTOR_RESERVA_INICIO", inicio.c_str(), 1);
    auto filho = std::make_unique<ChildProcess>(std::vector<std::string>{fs::read_symlink("/proc/self/exe").string(),
                                                                         "--gtest_filter=EstacaoClienteReserva.Filho"});
    for (const char* v :
         {"ZALTOR_RESERVA_MODO", "ZALTOR_RESERVA_PASTA", "ZALTOR_RESERVA_NOME", "ZALTOR_RESERVA_USUARIO",
          "ZALTOR_RESERVA_PORTA", "ZALTOR_RESERVA_ADMIN", "ZALTOR_RESERVA_INICIO"})
      unsetenv(v);
    return filho;
  }

  static bool terminou(ChildProcess& filho) { return filho.waitExit(2ms).has_value(); }

  std::string resultado(const std::string& nome) {
    std::error_code ec;
    const std::string arquivo = pastas[nome] + "/resultado.txt";
    return fs::exists(arquivo, ec) ? readFileBytes(arquivo) : "";
  }

  // The client's log, for a failure's message.
  std::string registro(const std::string& nome) {
    std::error_code ec;
    const std::string arquivo = pastas[nome] + "/zaltor.log";
    return fs::exists(arquivo, ec) ? windows1252ToUtf8(readFileBytes(arquivo)) : "(sem log)";
  }

  std::map<std::string, std::string> pastas;
};

// The client reserves; the operator at the server presses the green button for every page (the
// ready lamp tells when); each page lands enciphered in the client's rows; the client's view
// deletes its reservation and moves on by itself; the box ends with both lamps off.
TEST_F(DuasEstacoes, GreenPressesStoreEveryPageAndTheClientMovesOn) {
  SaneTestFolder sane;
  gloScanner = "test:0";
  ASSERT_EQ(alterar(sqlPaginas("CLIENTE1")), "True");
  ligarTimersServidor();
  auto filho = cliente("CLIENTE1", "maria", "digitalizar");
  int apertos = 0;
  std::size_t escritasAoApertar = 0;
  const bool acabou = EsperarEventos(
      [&] {
        // The operator presses while the ready lamp is on and pages are left, and lets go once the
        // box has answered.
        const bool pronta = !porta.writes.empty() && porta.writes.back() == 0x01;
        const bool pressionado = (porta.status & lpt::kStatusAcknowledge) == 0;
        if (!pressionado && pronta && paginasSemImagem("CLIENTE1") > 0) {
          porta.SetPin(10, false);
          escritasAoApertar = porta.writes.size();
          ++apertos;
        } else if (pressionado && porta.writes.size() > escritasAoApertar) {
          porta.SetPin(10, true);
        }
        return terminou(*filho);
      },
      120s);
  ASSERT_TRUE(acabou);
  porta.SetPin(10, true);
  EXPECT_EQ(resultado("CLIENTE1"), "avancos=1\n");
  EXPECT_EQ(paginasSemImagem("CLIENTE1"), 0);
  for (const auto& [doc, pagina] : std::vector<std::pair<int, int>>{{7, 1}, {7, 2}, {9, 1}})
    EXPECT_FALSE(paginaGuardada("CLIENTE1", doc, pagina).isNull()) << doc << "-" << pagina;
  EXPECT_TRUE(reservas().empty());
  EXPECT_EQ(apertos, 3);
  // The lamps: ready on, then per page ready off, scanning on, scanning off, ready on.
  const std::vector<uint8_t> pagina = {0x00, 0x02, 0x00, 0x01};
  std::vector<uint8_t> esperado = {0x01};
  for (int i = 0; i < 3; ++i) esperado.insert(esperado.end(), pagina.begin(), pagina.end());
  ASSERT_GE(porta.writes.size(), esperado.size());
  EXPECT_EQ(std::vector<uint8_t>(porta.writes.begin(), porta.writes.begin() + static_cast<long>(esperado.size())),
            esperado);
  // Once the reservation is gone both lamps go off and item 2 watches again.
  EXPECT_TRUE(EsperarEventos([&] {
    return porta.writes.back() == 0x00 && PoolTimersZaltor().Habilitado(kItemReserva) &&
           TThreadDigitalizar::Ativos() == 0;
  }));
  EXPECT_TRUE(pedidos.empty());
}

// A client station that holds the scanner and is killed: the server finds its session gone.
class EstacaoMorta : public DuasEstacoes {
 protected:
  void SetUp() override {
    DuasEstacoes::SetUp();
    DefinirNomeComputador("SERVIDOR");
    ASSERT_EQ(alterar(sqlPaginas("CLIENTE1")), "True");
    auto& pool = PoolTimersZaltor();
    pool.RemoverTodos();
    pool.Adicionar(kItemReserva, 500);
    pool.Habilitar(kItemReserva, false);
    filho = cliente("CLIENTE1", "maria", "segurar");
    // Its view's first tick puts the reservation in state 1: the server may scan for it.
    ASSERT_TRUE(EsperarEventos([this] { return reservas() == estado1; }, 60s)) << registro("CLIENTE1");
    ASSERT_TRUE(EstacaoConectadaDB("CLIENTE1"));
  }

  void matarCliente() {
    ::kill(filho->pid(), SIGKILL);
    ASSERT_TRUE(filho->waitExit(10s));
    ASSERT_TRUE(EsperarEventos([] { return !EstacaoConectadaDB("CLIENTE1"); }, 10s));
  }

  const std::vector<std::vector<std::string>> estado1{{"maria", "CLIENTE1", "1"}};
  std::unique_ptr<ChildProcess> filho;
};

// The client is killed while the ready lamp waits for the green button: a press stores nothing in
// its rows, and its reservation is freed (and logged) once it has been without its session for a
// moment; then the server's own scanning screen can reserve the scanner.
TEST_F(EstacaoMorta, AClientKilledHoldingTheScannerGetsNoPageAndLosesItsReservation) {
  SaneTestFolder sane;
  gloScanner = "test:0";
  RelogioFalso relogio;
  TimerReserva();
  ASSERT_EQ(porta.writes, (std::vector<uint8_t>{0x01}));
  ASSERT_TRUE(PoolTimersZaltor().Existe(kItemDispositivo));

  matarCliente();
  porta.SetPin(10, false);
  TimerDispositivo();
  EXPECT_TRUE(EsperarEventos([] { return TThreadDigitalizar::Ativos() == 0; }));
  EXPECT_EQ(paginasSemImagem("CLIENTE1"), 3) << "a page was stored for a station that is gone";
  EXPECT_EQ(porta.writes.back(), 0x00);  // both lamps off: the job is over
  porta.SetPin(10, true);

  // Without its session the station gets no job; a moment later its reservation goes.
  relogio.Avancar(2s);
  porta.writes.clear();
  TimerReserva();
  EXPECT_TRUE(porta.writes.empty());
  EXPECT_EQ(reservas(), estado1);
  relogio.Avancar(VigiaReservas::kToleranciaSemSessao);
  TimerReserva();
  EXPECT_TRUE(reservas().empty());
  EXPECT_NE(log().find("Reserva do scanner liberada: estação \"CLIENTE1\", usuário \"maria\"; a estação não está "
                       "mais conectada ao servidor."),
            std::string::npos)
      << log();
  EXPECT_TRUE(pedidos.empty());

  TVisaoReserva* v = MontarReservaScanner(&painel);
  ReservaTimer(v);
  ASSERT_TRUE(v->btnReservar->isEnabled());
  v->btnReservar->click();
  EXPECT_EQ(reservas(), (std::vector<std::vector<std::string>>{{"operador", "SERVIDOR", "0"}}));
}

// The client is killed while its page is being scanned: the page is not stored as its page, the
// operator at the scanner is told, and the reservation is freed at once.
TEST_F(EstacaoMorta, APageScannedWhileItsClientDiesIsNotStoredSilently) {
  auto scanner = std::make_shared<imaging::FakeScannerState>();
  falso.emplace(scanner);
  gloScanner = "Fake Scanner";
  scanner->onRead = [this](int) { matarCliente(); };
  TimerReserva();
  porta.SetPin(10, false);
  PoolTimersZaltor().Habilitar(kItemDispositivo, false);
  TimerDispositivo();
  ASSERT_TRUE(EsperarEventos([] { return TThreadDigitalizar::Ativos() == 0; }));
  EXPECT_EQ(paginasSemImagem("CLIENTE1"), 3);
  const std::string aviso =
      "A página 1 do documento 7 da estação \"CLIENTE1\" não foi guardada: a estação não está mais conectada ao "
      "servidor. A reserva do scanner foi liberada.";
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, aviso);
  EXPECT_NE(log().find(aviso), std::string::npos) << log();
  EXPECT_TRUE(reservas().empty());
  EXPECT_FALSE(fs::exists(gloDiretorioTemp + "7-1.jpg"));
  // The next tick finds nobody waiting: lamps off, the watch again.
  TimerDispositivo();
  EXPECT_EQ(porta.writes.back(), 0x00);
  EXPECT_FALSE(PoolTimersZaltor().Habilitado(kItemDispositivo));
}

// Two stations click "&Reservar Scanner" at the same moment: one reservation, and the other
// station is told who holds the scanner.
TEST_F(DuasEstacoes, TwoStationsRacingToReserveLeaveOneReservation) {
  const auto inicio = std::to_string(
      std::chrono::duration_cast<std::chrono::milliseconds>((std::chrono::system_clock::now() + 8s).time_since_epoch())
          .count());
  // Both have pages to scan, so the winner keeps its reservation.
  ASSERT_EQ(alterar(sqlPaginas("CLIENTEA") + sqlPaginas("CLIENTEB")), "True");
  auto a = cliente("CLIENTEA", "ana", "corrida", inicio);
  auto b = cliente("CLIENTEB", "bia", "corrida", inicio);
  ASSERT_TRUE(EsperarEventos([&] { return terminou(*a) && terminou(*b); }, 60s))
      << registro("CLIENTEA") << a->readLine(1s);
  const auto linhas = reservas();
  ASSERT_EQ(linhas.size(), 1u);
  const std::string vencedor = linhas[0][1];
  const std::string perdedor = vencedor == "CLIENTEA" ? "CLIENTEB" : "CLIENTEA";
  EXPECT_EQ(resultado(vencedor), "avancos=0\n");
  EXPECT_EQ(resultado(perdedor),
            "avancos=0\nmensagem=Scanner reservado pelo usuário: \"" + linhas[0][0] + "\".\r\nFavor aguardar.\n");
}

}  // namespace
