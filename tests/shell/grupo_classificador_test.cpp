// The closing screen of a capture on the station's own database and the archive stand-in over
// HTTPS on loopback: confirmed (built and sent: the protocol; service down: kept for the resend),
// a build failure, going back, cancelling (the open package discarded), the idle timer that starts
// the next customer, and the "Visualizar na Web" button.
#include "shell/grupos/grupo_classificador.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <chrono>
#include <deque>
#include <thread>

#include "foundation/thread_ui.h"
#include "platform/ui/icone_bandeja.h"
#include "platform/ui/progresso.h"
#include "shell/bandeja.h"
#include "shell/grupos/montar_grupo.h"
#include "shell/pool_timers.h"
#include "shell/timers_estacao.h"
#include "shell/untClassifica.h"
#include "shell/untZaltor.h"
#include "tests/support/https_test_service.h"
#include "tests/support/respondedor_dialogo.h"
#include "tests/workflow/captura_tela.h"
#include "tests/workflow/pacote_teste.h"
#include "tools/archive-service/package_reception.h"
#include "workflow/assistente.h"
#include "workflow/enviar_pacote.h"
#include "workflow/operador.h"
#include "workflow/telas.h"
#include "workflow/threads_envio.h"

namespace {

using namespace pacote_teste;

class Fechamento : public PacoteTeste {
 public:
  void SetUp() override {
    PacoteTeste::SetUp();
    if (HasFatalFailure()) return;
    ResponderDialogos(pedidos, respostas);
    Rotinas() = {};
    globaisAssistente = {};
    // The package's own operator is logged in.
    gloUsuario = "operador1";
    gloSenha = "senha-do-operador";
    gloLogado = true;
    gloVisualizaWeb = false;
    gloTimeoutNovoCliente = 5;
    gloUrlDestinoPacote = servico.url("/recepcao");
    servico->addRule(recepcao.uploadRule());
    servico->addRule(recepcao.statusRule());
    container.resize(652, 380);
    criarPacote();
    acesso("11911110001", "350000000000001");
    marketing(7, 301, "PROMO-A");
    paginasPadrao();
    responder(mrOk);
  }
  void TearDown() override {
    painel.reset();
    InstalarGrupoClassificador();
    DefinirRespondedorDialogo(nullptr);
    gloVisualizaWeb = false;
    gloUrlClienteWeb.clear();
    gloUrlVersaoExe.clear();
    globaisOperador = {};
    PacoteTeste::TearDown();
  }

  // The closing group's organisation form answers Resultado for the open package.
  void responder(int resultado) {
    InstalarGrupoClassificador([this, resultado](std::string& id, std::string& dono) {
      id = pacId;
      dono = estacao;
      return resultado;
    });
  }

  QWidget* montar() {
    TGrupo g;
    g.Tipo = "CLASSIFICADOR";
    painel.reset(MontarGrupo(g, 0, &container));
    return painel.get();
  }
  TPainelFechamento* fechamento() { return dynamic_cast<TPainelFechamento*>(painel.get()); }

  // Another package of this station, stored for the resend (pac_id 77, its own customer).
  PacoteGuardado outroPacoteGuardado() {
    sql("INSERT INTO tab_pacotes (pac_id, pac_owner, pac_status, pac_tipo, pac_usuario, pac_cpfcnpj, pac_tentativas) "
        "VALUES (77, " +
        TextoSQL(estacao) + ", 2, 'V', 'operador1', '11144477735', 1)");
    writeFileBytes(dir.file("77.zlt"), jpegRuido(200, 150, 77));
    std::string r;
    InserirArquivoDB(nullptr, "zaltor", "tab_pacotes", "pac_id = 77", "pac_arquivo", dir.file("77.zlt"), gloArquivoLog,
                     ChaveDados, r);
    EXPECT_EQ(r, "True");
    PacoteGuardado linha;
    linha.pac_id = "77";
    linha.pac_usuario = "operador1";
    linha.pac_cpfcnpj = "11144477735";
    linha.pac_tipo = "V";
    return linha;
  }

  int linhas(const std::string& sqlContagem) {
    engine::ResultSet rs = cru(sqlContagem);
    return rs.rows.empty() ? -1 : static_cast<int>(std::get<std::int64_t>(rs.rows[0][0]));
  }

  HttpsTestService servico;
  archive_service::PackageReception recepcao{{"frase dos dados de teste", "senha-do-operador"}};
  std::vector<PedidoDialogo> pedidos;
  std::deque<std::string> respostas;
  QWidget container;
  std::unique_ptr<QWidget> painel;
};

TEST_F(Fechamento, ConfirmedThePackageIsBuiltSentAndItsProtocolShown) {
  ASSERT_NE(montar(), nullptr);
  TPainelFechamento* f = fechamento();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(coluna("pac_status"), "3");
  const std::string protocolo = coluna("pac_protocolo");
  ASSERT_EQ(recepcao.packages().size(), 1u);
  EXPECT_EQ(recepcao.packages()[0].protocol, protocolo);
  EXPECT_EQ(f->Texto(),
            "\r\n\r\nProcesso de digitalização finalizado com sucesso.\r\nProtocolo de digitalização nº " + protocolo +
                ".\r\nPara informações sobre a transferência, consulte o relatório.\r\nClique em \"Novo Cliente\" "
                "para iniciar uma nova digitalização.");
  EXPECT_FALSE(gloPermiteAvancar);
  EXPECT_TRUE(f->tmrNovoCliente->isActive());
  EXPECT_EQ(f->tmrNovoCliente->interval(), 1000);
  EXPECT_EQ(f->btnNovoCliente->text(), "&Novo Cliente");
  EXPECT_EQ(f->btnNovoCliente->width(), 150);
  EXPECT_EQ(f->btnNovoCliente->y(), f->memo->y() + f->memo->height() + 10);
  EXPECT_EQ(f->memo->height(), f->height() - 50);
  EXPECT_TRUE(f->memo->isReadOnly());
  EXPECT_EQ(f->btnVisualizarWeb, nullptr);
  EXPECT_FALSE(fs::exists(pasta())) << "the work folder goes once the service has the package";
  SalvarCapturaTela(f, "fechamento-grupo");
}

// Timer item 1 ticks on every pass of the event loop while the closing screen builds and sends
// (the progress window lets pending events run during the post): the package being sent is never
// taken by the background resend, and the service receives it once. Nor does the item start the
// resend of another package (or the update check) inside the send: it waits for the send's end.
TEST_F(Fechamento, TheResendNeverTakesThePackageTheClosingScreenIsSending) {
  int tiques = 0, reenviosIniciados = 0;
  bool outroGuardado = false;
  QTimer tique;
  tique.setInterval(0);
  QObject::connect(&tique, &QTimer::timeout, [&] {
    ++tiques;
    const bool noEnvio = !JanelaProgresso.isNull();
    // Another package stored for the resend while the closing screen works.
    if (noEnvio && !outroGuardado) {
      outroPacoteGuardado();
      outroGuardado = true;
    }
    PoolTimersZaltor().Tag = 5;  // the resend acts on this tick
    const int antes = ThreadsEnvioAtivas();
    tmrZaltorTimer(kItemEnviarPendentes);
    // A worker that started hands its send to this thread: wait until it is in the queue, so
    // that the next pass of the loop (inside the post) would run it.
    for (int i = 0; i < 200 && ThreadsEnvioAtivas() > antes && TrabalhosNaFilaUI() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (noEnvio) reenviosIniciados += ThreadsEnvioAtivas() - antes;
  });
  tique.start();
  ASSERT_NE(montar(), nullptr);
  tique.stop();
  EXPECT_TRUE(AguardarThreadsEnvio(std::chrono::seconds(60)));
  EXPECT_GT(tiques, 1) << "the timer ticked during the build and the send";
  EXPECT_TRUE(outroGuardado);
  EXPECT_EQ(reenviosIniciados, 0) << "the resend began inside the closing screen's send";
  ASSERT_EQ(recepcao.packages().size(), 1u);
  EXPECT_EQ(recepcao.packages()[0].receptions, 1) << "posted twice";
  EXPECT_EQ(coluna("pac_status"), "3");
  EXPECT_EQ(fechamento()->Texto().rfind("\r\n\r\nProcesso de digitalização finalizado com sucesso.", 0), 0u)
      << fechamento()->Texto();
  PoolTimersZaltor().Tag = 0;
}

// A resend queued while the closing screen sends (its progress window lets pending events run)
// waits until that send has ended: nothing of the other package reaches the service meanwhile,
// and the operator's post never stalls behind it.
TEST_F(Fechamento, AResendQueuedDuringTheSendWaitsForItsEnd) {
  const PacoteGuardado outro = outroPacoteGuardado();
  gloUrlConsulta = servico.url("/consulta?origem=zaltor");
  const auto pedidosDoOutro = [this] {
    int n = 0;
    for (const auto& q : servico->received())
      if (q.value("cpfcnpj") == "11144477735") ++n;
    return n;
  };
  bool criado = false;
  QTimer tique;
  tique.setInterval(0);
  QObject::connect(&tique, &QTimer::timeout, [&] {
    if (criado || JanelaProgresso.isNull()) return;
    // The send is under way: a resend is queued now, as the timer or a worker would queue it.
    criado = true;
    ASSERT_TRUE(CriarThreadEnviarDigMassa("77", 1, outro));
    for (int i = 0; i < 200 && TrabalhosNaFilaUI() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  tique.start();
  ASSERT_NE(montar(), nullptr);
  const int duranteEnvio = pedidosDoOutro();
  tique.stop();
  EXPECT_TRUE(criado) << "the progress window never showed";
  EXPECT_TRUE(AguardarThreadsEnvio(std::chrono::seconds(60)));
  EXPECT_EQ(duranteEnvio, 0) << "the other package was sent inside the closing screen's send";
  EXPECT_GT(pedidosDoOutro(), 0) << "the queued resend ran once the send had ended";
  EXPECT_EQ(coluna("pac_status"), "3");
}

// A package whose row could not take its archive is still sent: the screen promises the resend,
// and the resend's timer item stores the archive once the database takes it, then sends it.
TEST_F(Fechamento, APackageItsRowCouldNotTakeIsSentByTheResendAfterwards) {
  gatilho(
      "CREATE TRIGGER recusa_arquivo BEFORE UPDATE ON tab_pacotes WHEN NEW.pac_arquivo IS NOT NULL "
      "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
  gloUrlDestinoPacote = "https://127.0.0.1:1/recepcao";
  ASSERT_NE(montar(), nullptr);
  EXPECT_EQ(fechamento()->Texto(), kTextoReenvio);
  EXPECT_EQ(linhas("SELECT COUNT(*) FROM tab_pacotes WHERE pac_arquivo IS NOT NULL"), 0);

  gatilho("DROP TRIGGER recusa_arquivo");
  gloUrlDestinoPacote = servico.url("/recepcao");
  gloUrlConsulta = servico.url("/consulta?origem=zaltor");
  PoolTimersZaltor().Tag = 5;
  tmrZaltorTimer(kItemEnviarPendentes);
  PoolTimersZaltor().Tag = 0;
  EXPECT_TRUE(AguardarThreadsEnvio(std::chrono::seconds(60)));
  EXPECT_EQ(coluna("pac_status"), "3");
  ASSERT_EQ(recepcao.packages().size(), 1u);
  EXPECT_EQ(recepcao.packages()[0].receptions, 1);
}

TEST_F(Fechamento, WithTheServiceDownThePackageIsKeptForTheResend) {
  gloUrlDestinoPacote = "https://127.0.0.1:1/recepcao";
  ASSERT_NE(montar(), nullptr);
  EXPECT_EQ(fechamento()->Texto(), kTextoReenvio);
  EXPECT_EQ(coluna("pac_status"), "2");
  EXPECT_EQ(coluna("pac_tentativas"), "1");
  EXPECT_EQ(linhas("SELECT COUNT(*) FROM tab_pacotes WHERE pac_arquivo IS NOT NULL"), 1);
  EXPECT_TRUE(recepcao.packages().empty());
  EXPECT_TRUE(fechamento()->tmrNovoCliente->isActive());
}

// On-line inspection with the program's own probe: an upload that fails while the services
// answer discards the package and the operator starts again; with the services out of reach the
// package is kept, and the screen says the resend will send it.
TEST_F(Fechamento, UnderInspectionTheScreenSaysWhatBecameOfAFailedPackage) {
  servico->addRule([](const archive_service::ReceivedRequest& r) -> std::optional<archive_service::ServiceReply> {
    if (r.endpoint == "versao") return archive_service::ServiceReply::text("ok:1234|1|3900");
    if (r.endpoint == "quebrado") return archive_service::ServiceReply::text("erro interno", 500);
    return std::nullopt;
  });
  gloInspecaoOnline = true;

  // Nothing answers: kept.
  gloUrlDestinoPacote = "https://127.0.0.1:1/recepcao";
  gloUrlVersaoExe = "https://127.0.0.1:1/versao";
  ASSERT_NE(montar(), nullptr);
  EXPECT_EQ(fechamento()->Texto(), kTextoReenvio);
  EXPECT_EQ(coluna("pac_status"), "2");
  EXPECT_EQ(linhas("SELECT COUNT(*) FROM tab_pacotes WHERE pac_arquivo IS NOT NULL"), 1);

  // The services answer, the reception fails the upload: discarded.
  sql("UPDATE tab_pacotes SET pac_status = -1, pac_arquivo = NULL WHERE pac_id = " + pacId);
  sql("DELETE FROM tab_documentos_digitalizados");
  paginas.clear();
  paginasPadrao();
  gloUrlDestinoPacote = servico.url("/quebrado");
  gloUrlVersaoExe = servico.url("/versao?tipo=exe");
  ASSERT_NE(montar(), nullptr);
  EXPECT_EQ(fechamento()->Texto(), "\r\n\r\n500 - HTTP error 500\r\nClique em novo cliente para reiniciar o processo.");
  EXPECT_EQ(coluna("pac_status"), "<sem linha>");
  EXPECT_EQ(linhas("SELECT COUNT(*) FROM tab_documentos_digitalizados"), 0);
  EXPECT_FALSE(servico->received("versao").empty()) << "the program's own probe asked";
}

// Without inspection, a package the service refuses outright is set aside (not resent every few
// minutes) and the operator is told to start again.
TEST_F(Fechamento, APackageRefusedOutrightAsksTheOperatorToStartAgain) {
  gloSenha = "senha-errada";
  ASSERT_NE(montar(), nullptr);
  EXPECT_EQ(fechamento()->Texto(), "\r\n\r\nSenha Inválida!\r\nClique em novo cliente para reiniciar o processo.");
  EXPECT_EQ(coluna("pac_status"), "2");
  EXPECT_EQ(coluna("pac_tentativas"), "50");
  EXPECT_EQ(linhas("SELECT COUNT(*) FROM tab_pacotes WHERE pac_arquivo IS NOT NULL"), 1) << "kept in its row";
  EXPECT_EQ(IniciarReenvioPendentes(), 0);
}

TEST_F(Fechamento, ADamagedPackageAsksTheOperatorToStartAgain) {
  // A reception that finds the images damaged: no resend can help.
  servico->addRule([](const archive_service::ReceivedRequest& r) -> std::optional<archive_service::ServiceReply> {
    if (r.endpoint != "danificado") return std::nullopt;
    return archive_service::ServiceReply::text("erroZB");
  });
  gloUrlDestinoPacote = servico.url("/danificado");
  ASSERT_NE(montar(), nullptr);
  EXPECT_EQ(fechamento()->Texto(),
            "\r\n\r\nFalha no processo de digitalização. Por favor, redigitalizar.\r\nClique em novo cliente para "
            "reiniciar o processo.");
}

TEST_F(Fechamento, ABuildFailureIsLoggedAndShown) {
  sql("DELETE FROM tab_documentos_digitalizados");
  ASSERT_NE(montar(), nullptr);
  const std::string texto = fechamento()->Texto();
  EXPECT_EQ(texto.rfind(
                "\r\n\r\nFalha na montagem do pacote.\r\nClique em novo cliente para reiniciar o processo.\r\n\r\n", 0),
            0u)
      << texto;
  EXPECT_GT(texto.size(), 90u) << "the build's message follows";
  EXPECT_NE(log().find("CLASSIFICADOR-MONTARPACOTE=> "), std::string::npos);
  EXPECT_EQ(coluna("pac_status"), "-1");
}

TEST_F(Fechamento, CancellingDiscardsTheOpenPackageWithItsAccessesAndMarketing) {
  responder(mrCancel);
  ASSERT_NE(montar(), nullptr);
  EXPECT_EQ(fechamento()->Texto(), kTextoCancelado);
  EXPECT_EQ(linhas("SELECT COUNT(*) FROM tab_pacotes"), 0);
  EXPECT_EQ(linhas("SELECT COUNT(*) FROM tab_acessos"), 0);
  EXPECT_EQ(linhas("SELECT COUNT(*) FROM tab_acao_marketing"), 0);
  EXPECT_EQ(linhas("SELECT COUNT(*) FROM tab_documentos_digitalizados"), 3) << "the pages are not deleted here";
  EXPECT_FALSE(gloPermiteAvancar);
  EXPECT_TRUE(fechamento()->tmrNovoCliente->isActive());
  EXPECT_TRUE(recepcao.packages().empty());
}

TEST_F(Fechamento, GoingBackClearsTheScanMarksAndBuildsNothing) {
  sql("UPDATE tab_documentos_digitalizados SET dod_digitalizar = True");
  sql("INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner, dod_digitalizar) VALUES (30, 1, " +
      TextoSQL(estacao) + ", True)");
  responder(mrRetry);
  EXPECT_EQ(montar(), nullptr);
  EXPECT_EQ(gloBotaoAcionado, "btnVoltar");
  EXPECT_EQ(linhas("SELECT COUNT(*) FROM tab_documentos_digitalizados WHERE dod_digitalizar = 0"), 3);
  EXPECT_EQ(linhas("SELECT COUNT(*) FROM tab_documentos_digitalizados WHERE dod_digitalizar = 1"), 1)
      << "a row without an image keeps its mark";
  EXPECT_EQ(coluna("pac_status"), "-1");
}

TEST_F(Fechamento, TheIdleTimerStartsTheNextCustomerAfterTheConfiguredMinutes) {
  responder(mrCancel);
  for (const int minutos : {0, 2}) {
    gloTimeoutNovoCliente = minutos;
    ASSERT_NE(montar(), nullptr);
    TPainelFechamento* f = fechamento();
    int ticks = 0;
    while (f->tmrNovoCliente->isActive() && ticks < 1000) {
      ++ticks;
      NovoClienteTimer(f);
    }
    EXPECT_EQ(ticks, minutos == 0 ? 1 : 120) << minutos << " minutos";
    EXPECT_FALSE(f->tmrNovoCliente->isActive()) << "it stops for good once it restarted the wizard";
  }
  // While the database is busy a tick does nothing.
  gloTimeoutNovoCliente = 0;
  ASSERT_NE(montar(), nullptr);
  ++gloDBOcupado;
  NovoClienteTimer(fechamento());
  --gloDBOcupado;
  EXPECT_TRUE(fechamento()->tmrNovoCliente->isActive());
  EXPECT_EQ(fechamento()->Tag, 0);
}

// When the idle time is over the operator is logged out; on a desktop without a tray the window
// then waits minimised on the task bar (the only way back to it), with a tray it goes into it.
TEST_F(Fechamento, TheIdleTimerLeavesTheWindowReachableWithoutATray) {
  bool bandeja = false;
  LigacoesFormulario ligacoes = LigacoesFormularioPrograma();
  ligacoes.TemBandeja = [&] { return bandeja; };
  TfrmZaltorQZ formulario(nullptr, {}, std::move(ligacoes));
  frmZaltorQZ = &formulario;
  responder(mrCancel);
  gloTimeoutNovoCliente = 0;
  for (const bool comBandeja : {false, true}) {
    SCOPED_TRACE(comBandeja ? "with a tray" : "without a tray");
    DesligarIconeBandeja();
    bandeja = comBandeja;
    AtivarIconeBandeja();
    gloLogado = true;  // restoring the window of a logged-out station would ask for the login
    formulario.showNormal();
    ASSERT_NE(montar(), nullptr);
    NovoClienteTimer(fechamento());
    EXPECT_FALSE(gloLogado);
    EXPECT_EQ(formulario.isVisible(), !comBandeja);
    EXPECT_EQ(formulario.isMinimized(), !comBandeja);
  }
  painel.reset();
  frmZaltorQZ = nullptr;
}

TEST_F(Fechamento, WithWebViewingASecondButtonFollowsTheFirst) {
  gloVisualizaWeb = true;
  ASSERT_NE(montar(), nullptr);
  TPainelFechamento* f = fechamento();
  ASSERT_NE(f->btnVisualizarWeb, nullptr);
  EXPECT_EQ(f->btnVisualizarWeb->text(), "Visualizar na Web");
  EXPECT_EQ(f->btnVisualizarWeb->width(), 150);
  EXPECT_EQ(f->btnVisualizarWeb->x(), f->btnNovoCliente->x() + 150 + 5);
  EXPECT_EQ(f->btnNovoCliente->x(), (f->width() - 305) / 3);
  EXPECT_NE(f->Texto().find("clique em \"Visualizar na Web\" ou em \"Novo Cliente\""), std::string::npos);
}

}  // namespace
