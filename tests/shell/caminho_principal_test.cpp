// The main road on the demo rules, end to end, offscreen: the main form of a stand-alone station,
// the SANE test scanner and the archive stand-in over HTTPS on loopback, checking every package
// with the station's data key. The operator chooses the request, walks the choice screens and the
// document list, types the customer's data, scans every page, confirms the organisation form, and
// the closing screen shows the protocol of a package with status 3. With the reception down the
// package is stored, the closing text says it will be resent, and the resend brings it to status
// 3, received once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/script_banco.h"
#include "database/sql_texto.h"
#include "foundation/companion_library.h"
#include "foundation/rotinas.h"
#include "platform/ui/code_button.h"
#include "shell/botoes_assistente.h"
#include "shell/configuracao_estacao.h"
#include "shell/globais.h"
#include "shell/grupo_classificador.h"
#include "shell/grupo_foto.h"
#include "shell/grupos_digitalizacao.h"
#include "shell/grupos_escolha.h"
#include "shell/ligacoes_indexador.h"
#include "shell/script_regras.h"
#include "shell/tela_assistente.h"
#include "shell/untZaltor.h"
#include "tests/support/banco_teste.h"
#include "tests/support/demo_teste.h"
#include "tests/support/https_test_service.h"
#include "tests/support/imaging/sane_test_folder.h"
#include "tests/workflow/captura_tela.h"
#include "tools/archive-service/package_reception.h"
#include "tools/archive-service/reply_script.h"
#include "workflow/assistente.h"
#include "workflow/grupo_indexador.h"
#include "workflow/grupos_paginas.h"
#include "workflow/operador.h"
#include "workflow/sequencia.h"
#include "workflow/telas.h"
#include "workflow/threads_envio.h"
#include "workflow/untClassifica.h"
#include "workflow/untVisualizaEn.h"
#include "workflow/validar_tela.h"

namespace {

namespace fs = std::filesystem;

void digitar(QWidget* w, const QString& texto) {
  for (QChar c : texto) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + c.digitValue(), Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(w, &press);
  }
}

void eventos() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class CaminhoPrincipal : public ::testing::Test {
 protected:
  void SetUp() override {
    UsarEstacaoServidorPC(dir);
    gloEstacaoIsolada = true;
    fs::create_directories(dir.file("tmp"));
    gloDiretorioTemp = dir.file("tmp") + "/";
    ChaveBase = "Demonstracao Zaltor QZ - chave!";
    ChaveDados = MontarChaveDados(ChaveBase, "DEMO");
    std::vector<std::string> schema;
    MontarScriptBanco(schema);
    ASSERT_EQ(AbrirBancoEstacao("PC", ChaveDados, schema), "True");
    gloEstacaoServidor = false;  // a stand-alone station serves nobody
    ResponderDialogos(pedidos, respostas);
    Rotinas() = {};
    globaisAssistente = {};
    globaisParametros = {};
    gloTopo = 0;
    gloScanner = "test:0";
    gloUsuario = "demo";
    gloSenha = "demo";
    estacao = NomeComputadorTeste();
    // The station's groups and workers, as the program connects them.
    InstalarGruposDigitalizacao(Rotinas());
    InstalarGrupoIndexador(Rotinas());
    InstalarGrupoFoto();
    InstalarGrupoClassificador();
    InstalarRotinasEnvio(Rotinas());
    DefinirPastaBibliotecasCompanheiras(std::getenv("ZALTOR_PROGRAM_DIR"));

    // The demo rules and parameters, read as the start-up reads them.
    servico->setScript(archive_service::ReplyScript::load(
        (fs::path(std::getenv("ZALTOR_SOURCE_DIR")) / "demo" / "respostas-demo.txt").string()));
    servico->addRule(recepcao.uploadRule());
    servico->addRule(recepcao.statusRule());
    for (const std::string& sql : demo_teste::LinhasRegrasDemo(servico->port())) {
      std::string r;
      AlterarDB(nullptr, 1, "zaltor", gloArquivoLog,
                sql.find("tab_parametros") != std::string::npos ? ChaveBase : ChaveDados, sql, r);
      ASSERT_EQ(r, "True") << sql;
    }
    LerParametros();
    ASSERT_EQ(ChaveDados, "Demonstracao Zaltor QZ - chave!DEMOQZ");
    ASSERT_EQ(gloUrlDestinoPacote.rfind(servico.url("/"), 0), 0u) << gloUrlDestinoPacote;

    frmZaltorQZ = new TfrmZaltorQZ;
    std::string r;
    CarregarTelas(frmZaltorQZ, gloArquivoLog, "zaltor", r, frmZaltorQZ, frmZaltorQZ->sbxCentral,
                  frmZaltorQZ->edtInstrucoesConteudo, {});
    ASSERT_EQ(r, "True");
    IniciarSequencia(static_cast<int>(gloTelas.size()), gloTelaInicial);
    frmZaltorQZ->resize(800, 600);
    frmZaltorQZ->show();
    MostrarPrimeiraTela(LocalizarTela(gloTelaInicial));
    eventos();
  }
  void TearDown() override {
    AguardarThreadsEnvio(std::chrono::seconds(20));
    if (frmVisualizaEn) delete frmVisualizaEn;
    delete frmZaltorQZ;
    frmZaltorQZ = nullptr;
    eventos();
    std::string r;
    InicializaDB(nullptr, true, 1, r);
    DefinirRespondedorDialogo(nullptr);
    Rotinas() = {};
    gloConstrutoresGrupo().clear();
    gloTelas.clear();
    gloSequencia.clear();
    gloTopo = 0;
    gloEstacaoIsolada = false;
    globaisParametros = {};
    globaisConfiguracaoEstacao = {};
  }

  TfrmZaltorQZ* f() const { return frmZaltorQZ; }
  std::string titulo() const { return f()->windowTitle().toStdString(); }
  QWidget* grupo(int i) const { return f()->Assistente()->Grupo(i); }
  void avancar() {
    f()->btnAvancar->click();
    eventos();
  }

  // One column of the station's package row (its only one), as the layer reads it.
  std::string coluna(const std::string& nome) {
    auto q = CriarQueryDB("qryCaminho");
    std::string r;
    ConsultarDB(nullptr, "SELECT " + nome + " FROM tab_pacotes WHERE pac_owner = " + TextoSQL(estacao), gloArquivoLog,
                gloNomeDB, ChaveDados, q.get(), r);
    EXPECT_EQ(r, "True");
    if (q->isEmpty()) return "<sem linha>";
    q->first();
    return q->fieldByName(nome).isNull() ? "<NULL>" : q->fieldByName(nome).asString();
  }

  // From the first screen to the scanning screen of a person's line activation.
  TGrupoDigitalizador* ateDigitalizacao() {
    EXPECT_EQ(titulo().rfind("Tipo de atendimento", 0), 0u) << titulo();
    // The first request: a person's line activation (the first option, chosen by default).
    for (int passo = 0; passo < 8 && titulo().rfind("Dados do cliente", 0) != 0; ++passo) avancar();
    EXPECT_EQ(titulo().rfind("Dados do cliente", 0), 0u) << titulo() << " / " << ultimaMensagem();
    auto* painel = qobject_cast<TGrupoIndexador*>(grupo(0));
    if (!painel) return nullptr;
    digitar(painel->Componente(indexador::edtCpfCnpj), "52998224725");
    digitar(painel->Componente(indexador::edtRG), "12345678");
    painel->ListaAcessos()->setPlainText("1191234567");
    eventos();
    avancar();
    EXPECT_EQ(titulo().rfind("Digitalização", 0), 0u) << titulo() << " / " << ultimaMensagem();
    return qobject_cast<TGrupoDigitalizador*>(grupo(0));
  }

  // From the first screen to the organisation form's confirmation; answers the closing screen.
  TPainelFechamento* percorrer(const std::string& capturaOrganizacao = "") {
    auto* digitalizador = ateDigitalizacao();
    if (!digitalizador) return nullptr;
    const int paginas = digitalizador->QuantidadePaginas();
    EXPECT_GT(paginas, 0);
    for (int p = 0; p < paginas; ++p) {
      digitalizador->btnDigitalizar->click();
      eventos();
      if (p + 1 < paginas) digitalizador->btnProxima->click();
    }
    EXPECT_TRUE(f()->btnAvancar->isEnabled()) << ultimaMensagem();

    // The organisation form opens modally on the next screen: confirmed once it shows.
    int tentativas = 0;
    bool confirmado = false;
    QTimer vigia;
    vigia.setInterval(50);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
      auto* form = qobject_cast<TfrmClassifica*>(QApplication::activeModalWidget());
      if (!form) {
        if (++tentativas > 600) vigia.stop();
        return;
      }
      vigia.stop();
      paginasOrganizadas = form->QuantidadePaginas();
      if (!capturaOrganizacao.empty()) {
        EXPECT_FALSE(SalvarCapturaTela(form, capturaOrganizacao).empty());
      }
      confirmado = true;
      form->btnOk->click();
    });
    vigia.start();
    avancar();
    vigia.stop();
    EXPECT_TRUE(confirmado) << titulo() << " / " << ultimaMensagem();
    eventos();
    return dynamic_cast<TPainelFechamento*>(grupo(0));
  }

  std::string ultimaMensagem() const { return pedidos.empty() ? "" : pedidos.back().Mensagem; }

  SaneTestFolder sane{"test-picture \"Color pattern\"\n"};
  PortasLivresDB portasLivres;
  TempDir dir;
  HttpsTestService servico;
  archive_service::PackageReception recepcao{{"Demonstracao Zaltor QZ - chave!DEMOQZ", ""}};
  std::vector<PedidoDialogo> pedidos;
  std::deque<std::string> respostas;
  std::string estacao;
  int paginasOrganizadas = 0;
};

TEST_F(CaminhoPrincipal, FromTheFirstScreenToTheProtocolOnTheClosingScreen) {
  TPainelFechamento* fechamento = percorrer("organizacao-demo");
  ASSERT_NE(fechamento, nullptr) << titulo() << " / " << ultimaMensagem();
  EXPECT_EQ(coluna("pac_status"), "3");
  const std::string protocolo = coluna("pac_protocolo");
  ASSERT_EQ(recepcao.packages().size(), 1u);
  EXPECT_EQ(recepcao.packages()[0].protocol, protocolo);
  EXPECT_EQ(recepcao.packages()[0].receptions, 1);
  EXPECT_NE(fechamento->Texto().find("Protocolo de digitalização nº " + protocolo + "."), std::string::npos)
      << fechamento->Texto();
  // The archive carries the four index files and every organised page.
  const auto& entradas = recepcao.packages()[0].entries;
  EXPECT_EQ(static_cast<int>(entradas.size()), 4 + paginasOrganizadas);
  EXPECT_FALSE(f()->btnAvancar->isEnabled());
  EXPECT_TRUE(f()->btnSair->isEnabled());
  // The screen's instructions still hold after the send: they ask for no Avançar.
  const std::string instrucoes = f()->edtInstrucoesConteudo->toPlainText().toStdString();
  EXPECT_EQ(instrucoes.find("Avançar"), std::string::npos) << instrucoes;
  EXPECT_NE(instrucoes.find("Novo Cliente"), std::string::npos) << instrucoes;
  EXPECT_FALSE(SalvarCapturaTela(f(), "fechamento").empty());

  // "Novo Cliente" starts the next customer at the first screen.
  fechamento->btnNovoCliente->click();
  eventos();
  EXPECT_EQ(gloTopo, 0);
  EXPECT_EQ(titulo().rfind("Tipo de atendimento", 0), 0u) << titulo();
}

TEST_F(CaminhoPrincipal, TheScanningScreenKeepsTheRequestUntilEveryPageIsScanned) {
  TGrupoDigitalizador* digitalizador = ateDigitalizacao();
  ASSERT_NE(digitalizador, nullptr) << titulo() << " / " << ultimaMensagem();
  const int paginas = digitalizador->QuantidadePaginas();
  ASSERT_GT(paginas, 1);

  // Avançar without a page, and again with the first page only: the screen says what is missing
  // and the open request stays as it is.
  for (int escaneadas = 0; escaneadas < 2; ++escaneadas) {
    if (escaneadas == 1) {
      digitalizador->btnDigitalizar->click();
      eventos();
    }
    ASSERT_TRUE(f()->btnAvancar->isEnabled()) << escaneadas;
    pedidos.clear();
    avancar();
    EXPECT_EQ(titulo().rfind("Digitalização", 0), 0u) << escaneadas << ": " << titulo();
    EXPECT_EQ(ultimaMensagem(), kMensagemDocumentosPendentes) << escaneadas;
    EXPECT_EQ(coluna("pac_status"), "-1") << escaneadas;
    digitalizador = qobject_cast<TGrupoDigitalizador*>(grupo(0));
    ASSERT_NE(digitalizador, nullptr) << escaneadas;
  }
}

TEST_F(CaminhoPrincipal, WithTheReceptionDownThePackageIsStoredAndTheResendDeliversItOnce) {
  const std::string endereco = gloUrlDestinoPacote;
  gloUrlDestinoPacote = "https://127.0.0.1:1/recepcao";
  TPainelFechamento* fechamento = percorrer();
  ASSERT_NE(fechamento, nullptr) << titulo() << " / " << ultimaMensagem();
  EXPECT_EQ(fechamento->Texto(), kTextoReenvio);
  EXPECT_EQ(coluna("pac_status"), "2");
  EXPECT_EQ(coluna("pac_tentativas"), "1");
  EXPECT_TRUE(recepcao.packages().empty());
  EXPECT_FALSE(SalvarCapturaTela(f(), "fechamento-reenvio").empty());

  // The service is back: the resend of the stored packages brings it to status 3.
  gloUrlDestinoPacote = endereco;
  ASSERT_EQ(IniciarReenvioPendentes(), 1);
  ASSERT_TRUE(AguardarThreadsEnvio(std::chrono::seconds(30)));
  EXPECT_EQ(coluna("pac_status"), "3");
  ASSERT_EQ(recepcao.packages().size(), 1u);
  EXPECT_EQ(recepcao.packages()[0].protocol, coluna("pac_protocolo"));
  EXPECT_EQ(recepcao.packages()[0].receptions, 1);
  // A second resend finds nothing left to send.
  EXPECT_EQ(IniciarReenvioPendentes(), 0);
  ASSERT_TRUE(AguardarThreadsEnvio(std::chrono::seconds(10)));
  EXPECT_EQ(recepcao.packages()[0].receptions, 1);
}

}  // namespace
