// The demo's roads, end to end, offscreen, on the demo rules and the demo's service replies: the
// main form of a stand-alone station, the SANE test scanner and the archive stand-in over HTTPS on
// loopback, checking every package with the station's data key.
// The main road: the operator chooses the request, walks the choice screens and the document list,
// types the customer's data, scans every page (the scanning screen keeps the request until each
// page is in), confirms the organisation form, and the closing screen shows the protocol of a
// package with status 3. With the reception down the package is stored, the closing text says it
// will be resent, and the resend brings it to status 3, received once.
// The other roads of the first screen: the change of holder with its page-count screen, the mass
// scan of the feeder with the indexing of its packages, and the contract form with its look-ups
// and plan lists answered by the stand-in.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "contract/untContratoVexa.h"
#include "database/script_banco.h"
#include "database/sql_texto.h"
#include "foundation/contrato_atual.h"
#include "foundation/rotinas.h"
#include "platform/ui/code_button.h"
#include "platform/ui/mask_edit.h"
#include "platform/ui/panel.h"
#include "shell/botoes_assistente.h"
#include "shell/globais.h"
#include "shell/grupos/grupo_classificador.h"
#include "shell/grupos/grupo_digitalizacao_massa.h"
#include "shell/grupos/grupo_digitalizador.h"
#include "shell/grupos/grupo_foto.h"
#include "shell/grupos/grupo_indexacao_massa.h"
#include "shell/grupos/grupo_indexador.h"
#include "shell/grupos/grupo_lista_documentos.h"
#include "shell/grupos/grupo_paginador.h"
#include "shell/grupos/grupos_escolha.h"
#include "shell/grupos/instalar_grupos.h"
#include "shell/grupos/montar_grupo.h"
#include "shell/script_regras.h"
#include "shell/tela_assistente.h"
#include "shell/untClassifica.h"
#include "shell/untVisualizaEn.h"
#include "shell/untZaltor.h"
#include "shell/validar_tela.h"
#include "tests/support/banco_teste.h"
#include "tests/support/demo_teste.h"
#include "tests/support/https_test_service.h"
#include "tests/support/imaging/fabrica_scanner_teste.h"
#include "tests/support/imaging/sane_test_folder.h"
#include "tests/support/respondedor_dialogo.h"
#include "tests/workflow/captura_tela.h"
#include "tools/archive-service/package_reception.h"
#include "tools/archive-service/reply_script.h"
#include "tools/contract-templates/contract_templates.h"
#include "workflow/assistente.h"
#include "workflow/configuracao_estacao.h"
#include "workflow/estado_conexao.h"
#include "workflow/indexacao_massa.h"
#include "workflow/operador.h"
#include "workflow/rotinas_assistente.h"
#include "workflow/sequencia.h"
#include "workflow/telas.h"
#include "workflow/threads_envio.h"
#include "workflow/untZaltorFuncoes.h"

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

std::string nomeControle(const QWidget* w) {
  std::string nome = w->metaObject()->className();
  if (!w->objectName().isEmpty()) nome += " " + w->objectName().toStdString();
  if (const auto* b = qobject_cast<const QAbstractButton*>(w)) nome += " \"" + b->text().toStdString() + "\"";
  if (const auto* g = qobject_cast<const QGroupBox*>(w)) nome += " \"" + g->title().toStdString() + "\"";
  if (const auto* l = qobject_cast<const QLabel*>(w)) nome += " \"" + l->text().toStdString() + "\"";
  return nome;
}

// Every pair of shown controls that overlap: the controls of the screen area, and the controls
// directly inside each of them.
std::vector<std::string> sobreposicoes(const QWidget* area) {
  std::vector<std::string> achadas;
  const auto irmaos = [&achadas](const QWidget* pai) {
    std::vector<const QWidget*> mostrados;
    for (const QObject* o : pai->children())
      if (const auto* w = qobject_cast<const QWidget*>(o); w && !w->isWindow() && !w->isHidden())
        mostrados.push_back(w);
    for (std::size_t i = 0; i < mostrados.size(); ++i)
      for (std::size_t j = i + 1; j < mostrados.size(); ++j)
        if (mostrados[i]->geometry().intersects(mostrados[j]->geometry()))
          achadas.push_back(nomeControle(mostrados[i]) + " / " + nomeControle(mostrados[j]));
    return mostrados;
  };
  for (const QWidget* controle : irmaos(area)) irmaos(controle);
  return achadas;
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
    InstalarGruposAssistente();
    InstalarValidarTela(Rotinas());
    InstalarContratoVexa();
    Rotinas().PreencherContratoVexa = [](const DadosContrato& Dados) {
      ExecutarContratoVexa(QApplication::activeWindow(), Dados.TipoContrato, Dados.ArquivoContrato, Dados.Chave,
                           Dados.ConexaoOnline, Dados.DiretorioTemp);
      return true;
    };
    // The program folder with the contract templates, as the demo run makes it.
    fs::create_directories(dir.file("programa"));
    gloDiretorioExe = dir.file("programa") + "/";
    for (int tipo = 0; tipo < 5; ++tipo)
      contract_templates::WriteTemplate(gloDiretorioExe + contract_templates::TemplateFileName(tipo), tipo);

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
    CarregarTelas(frmZaltorQZ, gloArquivoLog, "zaltor", r, {});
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
    for (int passo = 0; passo < 8 && titulo().rfind("Dados do cliente", 0) != 0; ++passo) {
      if (conferindo) conferirTela();
      avancar();
    }
    EXPECT_EQ(titulo().rfind("Dados do cliente", 0), 0u) << titulo() << " / " << ultimaMensagem();
    // The group beside the index panel is reached by scrolling sideways; the panel keeps to the
    // height left beside that bar, so no vertical bar comes with it.
    EXPECT_TRUE(f()->sbxCentral->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(f()->sbxCentral->verticalScrollBar()->isVisible());
    auto* painel = qobject_cast<TGrupoIndexador*>(grupo(0));
    if (!painel) return nullptr;
    digitar(painel->Componente(indexador::edtCpfCnpj), "52998224725");
    digitar(painel->Componente(indexador::edtRG), "12345678");
    painel->ListaAcessos()->setPlainText("1191234567");
    eventos();
    if (conferindo) conferirTela();
    avancar();
    EXPECT_EQ(titulo().rfind("Digitalização", 0), 0u) << titulo() << " / " << ultimaMensagem();
    return qobject_cast<TGrupoDigitalizador*>(grupo(0));
  }

  // From the first screen to the organisation form's confirmation; answers the closing screen.
  TPainelFechamento* percorrer(const std::string& capturaOrganizacao = "") {
    return digitalizarEConfirmar(ateDigitalizacao(), capturaOrganizacao);
  }

  // Every page of the scanning screen scanned, then the organisation form confirmed; answers the
  // closing screen.
  TPainelFechamento* digitalizarEConfirmar(TGrupoDigitalizador* digitalizador, const std::string& capturaOrganizacao) {
    if (!digitalizador) return nullptr;
    digitalizarTodas(digitalizador);
    if (conferindo) conferirTela();
    const bool confirmado = organizar([&](TfrmClassifica* form) {
      if (!capturaOrganizacao.empty()) {
        EXPECT_FALSE(SalvarCapturaTela(form, capturaOrganizacao).empty());
      }
      form->btnOk->click();
    });
    EXPECT_TRUE(confirmado) << titulo() << " / " << ultimaMensagem();
    eventos();
    return dynamic_cast<TPainelFechamento*>(grupo(0));
  }

  // Scans every page of the scanning screen, from its first.
  void digitalizarTodas(TGrupoDigitalizador* digitalizador) {
    const int paginas = digitalizador->QuantidadePaginas();
    EXPECT_GT(paginas, 0);
    for (int p = 0; p < paginas; ++p) {
      digitalizador->btnDigitalizar->click();
      eventos();
      if (p + 1 < paginas) digitalizador->btnProxima->click();
    }
    EXPECT_TRUE(f()->btnAvancar->isEnabled()) << ultimaMensagem();
  }

  // Avançar: the organisation form opens modally on the next screen, and acao closes it once it
  // shows. False when it never showed.
  bool organizar(const std::function<void(TfrmClassifica*)>& acao) {
    int tentativas = 0;
    bool mostrado = false;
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
      mostrado = true;
      acao(form);
    });
    vigia.start();
    avancar();
    vigia.stop();
    return mostrado;
  }

  std::string ultimaMensagem() const { return pedidos.empty() ? "" : pedidos.back().Mensagem; }
  // The work folder's files and folders, relative to it, each line of the listing printed.
  std::vector<std::string> pastaTrabalho() const {
    std::vector<std::string> nomes;
    for (const auto& e : fs::recursive_directory_iterator(gloDiretorioTemp))
      nomes.push_back(fs::relative(e.path(), gloDiretorioTemp).string());
    std::sort(nomes.begin(), nomes.end());
    for (const std::string& n : nomes) std::cout << "pasta de trabalho: " << n << "\n";
    return nomes;
  }
  // The main form's status line.
  std::string status() const { return f()->pnlInformacoesAdd->text().toStdString(); }

  // The screen now shown, at the main form's design size and at 1024 x 768: no control over
  // another, and every group box whole where it starts inside the visible area.
  void conferirTela() {
    const std::string tela = titulo();
    telasConferidas.insert(gloSequencia[static_cast<std::size_t>(gloTopo)].Tela);
    for (const QSize tamanho : {QSize(1024, 768), QSize(TfrmZaltorQZ::kLarguraCliente, TfrmZaltorQZ::kAlturaCliente)}) {
      SCOPED_TRACE(tela + " at " + std::to_string(tamanho.width()) + "x" + std::to_string(tamanho.height()));
      f()->setFixedSize(tamanho);
      eventos();
      QWidget* area = f()->sbxCentral->widget();
      EXPECT_EQ(sobreposicoes(area), std::vector<std::string>{});
      const int visivel = f()->sbxCentral->viewport()->width();
      for (const QObject* o : area->children()) {
        const auto* g = qobject_cast<const QGroupBox*>(o);
        if (g && !g->isHidden() && g->x() < visivel) {
          EXPECT_LE(g->geometry().right(), visivel - 1) << nomeControle(g);
        }
      }
    }
  }
  std::set<int> telasConferidas;  // screen codes
  bool conferindo = false;

  // Chooses option o of the first screen's request kinds.
  void escolher(int o) {
    auto* atendimento = qobject_cast<TGrupoEscolha*>(grupo(0));
    ASSERT_NE(atendimento, nullptr);
    ASSERT_NE(atendimento->botao(o), nullptr) << o;
    atendimento->botao(o)->click();
    eventos();
  }

  // Lets events run (deferred moves of screens passed over) until the title begins with the text,
  // within a bound.
  bool esperarTitulo(const std::string& inicio) {
    QElapsedTimer relogio;
    relogio.start();
    while (titulo().rfind(inicio, 0) != 0 && relogio.elapsed() < 10000) {
      eventos();
      QThread::msleep(10);
    }
    return titulo().rfind(inicio, 0) == 0;
  }

  SaneTestFolder sane{"test-picture \"Color pattern\"\n"};
  ScannerSaneInstalado scannerSane;
  PortasDBTeste portasLivres;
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

  // "Novo Cliente" starts the next customer at the first screen, without the last customer's files.
  EXPECT_FALSE(pastaTrabalho().empty());
  fechamento->btnNovoCliente->click();
  eventos();
  EXPECT_EQ(gloTopo, 0);
  EXPECT_EQ(titulo().rfind("Tipo de atendimento", 0), 0u) << titulo();
  EXPECT_EQ(pastaTrabalho(), std::vector<std::string>{});
}

// Every screen of the demo rules, at the main form's design size and at 1024 x 768: the main road
// screen by screen, then every screen the road does not pass, shown directly.
TEST_F(CaminhoPrincipal, NoControlOverlapsAnotherOnAnyDemoScreen) {
  conferindo = true;
  TPainelFechamento* fechamento = percorrer();
  ASSERT_NE(fechamento, nullptr) << titulo() << " / " << ultimaMensagem();
  conferirTela();
  const std::set<int> naEstrada = telasConferidas;
  EXPECT_GE(naEstrada.size(), 7u);

  // The screens off the road; an organisation form among them is cancelled at once.
  InstalarGrupoClassificador([](std::string&, std::string&) { return mrCancel; });
  for (const TTela& t : std::vector<TTela>(gloTelas)) {
    if (naEstrada.contains(t.Codigo)) continue;
    gloBotaoAcionado.clear();
    MudarTela(t.Codigo);
    eventos();
    // A screen that moves on by itself is checked on the screen it moves to.
    conferirTela();
    telasConferidas.insert(t.Codigo);
  }
  InstalarGrupoClassificador();
  for (const TTela& t : gloTelas) EXPECT_TRUE(telasConferidas.contains(t.Codigo)) << t.Codigo << " " << t.Titulo;
  EXPECT_FALSE(SalvarCapturaTela(f(), "ultima-tela-conferida").empty());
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

// The organisation form is reached with every page captured; its "&Voltar" goes back to the
// scanning screen, which shows every page again so that a bad one can be scanned anew; Avançar
// then leads to the form again and the package carries every page.
TEST_F(CaminhoPrincipal, VoltarOnTheOrganisationFormLeadsBackToTheScanningScreen) {
  TGrupoDigitalizador* digitalizador = ateDigitalizacao();
  ASSERT_NE(digitalizador, nullptr) << titulo() << " / " << ultimaMensagem();
  const int paginas = digitalizador->QuantidadePaginas();
  ASSERT_GT(paginas, 1);
  digitalizarTodas(digitalizador);
  ASSERT_TRUE(organizar([](TfrmClassifica* form) { form->btnCancelar->click(); })) << titulo();
  EXPECT_EQ(paginasOrganizadas, paginas);
  ASSERT_TRUE(esperarTitulo("Digitalização")) << titulo() << " / " << ultimaMensagem();
  digitalizador = qobject_cast<TGrupoDigitalizador*>(grupo(0));
  ASSERT_NE(digitalizador, nullptr);
  EXPECT_EQ(digitalizador->QuantidadePaginas(), paginas);
  EXPECT_EQ(digitalizador->btnDigitalizar->text().toStdString(), "&Redigitalizar");
  EXPECT_TRUE(digitalizador->imgPreview->hasImage());
  EXPECT_TRUE(f()->btnAvancar->isEnabled());
  EXPECT_FALSE(SalvarCapturaTela(f(), "digitalizacao-depois-de-voltar").empty());

  // The second page scanned again, then on to the form and the send.
  digitalizador->btnProxima->click();
  pedidos.clear();
  digitalizador->btnDigitalizar->click();
  eventos();
  EXPECT_TRUE(pedidos.empty()) << ultimaMensagem();
  ASSERT_TRUE(organizar([](TfrmClassifica* form) { form->btnOk->click(); })) << titulo() << " / " << ultimaMensagem();
  EXPECT_EQ(paginasOrganizadas, paginas);
  eventos();
  ASSERT_NE(dynamic_cast<TPainelFechamento*>(grupo(0)), nullptr) << titulo() << " / " << ultimaMensagem();
  EXPECT_EQ(coluna("pac_status"), "3");
  ASSERT_EQ(recepcao.packages().size(), 1u);
  EXPECT_EQ(static_cast<int>(recepcao.packages()[0].entries.size()), 4 + paginas);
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

class CaminhosDemo : public CaminhoPrincipal {};

TEST_F(CaminhosDemo, TheChangeOfHolderCountsThePagesOfEachDocumentBeforeTheScan) {
  escolher(2);  // "Troca de titularidade"
  avancar();
  ASSERT_TRUE(esperarTitulo("Dados do cliente")) << titulo() << " / " << ultimaMensagem();
  // The fields and the list fit the height: only the group beside the panel is reached by
  // scrolling sideways.
  EXPECT_FALSE(f()->sbxCentral->verticalScrollBar()->isVisible());
  auto* painel = qobject_cast<TGrupoIndexador*>(grupo(0));
  ASSERT_NE(painel, nullptr);
  digitar(painel->Componente(indexador::edtCpfCnpj), "52998224725");
  digitar(painel->Componente(indexador::edtRG), "12345678");
  painel->ListaAcessos()->setPlainText("1191234567");
  eventos();
  avancar();
  ASSERT_TRUE(esperarTitulo("Páginas dos documentos")) << titulo() << " / " << ultimaMensagem();
  // The status line names the screen just left, though a screen was passed over on the way.
  EXPECT_EQ(status(), "  Dados do cliente");
  // The documents' lines fit: no scroll bar.
  EXPECT_FALSE(f()->sbxCentral->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(f()->sbxCentral->verticalScrollBar()->isVisible());

  auto* paginador = qobject_cast<TGrupoPaginador*>(grupo(0));
  ASSERT_NE(paginador, nullptr);
  std::vector<std::string> rotulos;
  int rg = -1;
  for (std::size_t i = 0; i < paginador->Linhas.size(); ++i) {
    rotulos.push_back(paginador->Linhas[i].Rotulo->text().toStdString());
    if (rotulos.back().rfind("RG", 0) == 0) rg = static_cast<int>(i);
  }
  EXPECT_EQ(rotulos,
            (std::vector<std::string>{"CPF (Max. 1) - Obrigatório", "Comprovante de endereço (Max. 2) - Opcional",
                                      "RG (Max. 2) - Obrigatório", "Termo de transferência (Max. 3) - Obrigatório"}));
  ASSERT_GE(rg, 0);
  // The RG has both sides: two pages.
  paginador->Linhas[static_cast<std::size_t>(rg)].Quantidade->setMaskedText("02");
  EditExitContagemPaginas(paginador, rg);
  EXPECT_FALSE(SalvarCapturaTela(f(), "demo-contagem-paginas").empty());
  avancar();
  ASSERT_TRUE(esperarTitulo("Digitalização")) << titulo() << " / " << ultimaMensagem();
  EXPECT_EQ(status(), "  Páginas dos documentos");
  auto* digitalizador = qobject_cast<TGrupoDigitalizador*>(grupo(0));
  ASSERT_NE(digitalizador, nullptr);
  EXPECT_EQ(digitalizador->QuantidadePaginas(), 4);

  TPainelFechamento* fechamento = digitalizarEConfirmar(digitalizador, "");
  ASSERT_NE(fechamento, nullptr) << titulo() << " / " << ultimaMensagem();
  EXPECT_EQ(status(), "  Digitalização");
  EXPECT_EQ(coluna("pac_status"), "3");
  ASSERT_EQ(recepcao.packages().size(), 1u);
  EXPECT_EQ(static_cast<int>(recepcao.packages()[0].entries.size()), 4 + 4);
}

TEST_F(CaminhosDemo, TheMassScanMakesAPackageOfEachSheetAndTheIndexingSendsThem) {
  escolher(3);  // "Digitalização em massa"
  avancar();
  ASSERT_TRUE(esperarTitulo("Digitalização em massa")) << titulo() << " / " << ultimaMensagem();
  ASSERT_TRUE(esperarTitulo("Digitalização em massa") && dynamic_cast<TPainelDigMassa*>(grupo(0)))
      << titulo() << " / " << ultimaMensagem();
  auto* massa = dynamic_cast<TPainelDigMassa*>(grupo(0));
  massa->btnDigitalizar->click();
  eventos();
  ASSERT_TRUE(massa->btnFinalizar->isEnabled()) << ultimaMensagem();
  const int folhas = static_cast<int>(PastasDigMassa().size());
  EXPECT_EQ(folhas, 5);  // the test device's feeder holds ten pages, two a sheet
  EXPECT_FALSE(SalvarCapturaTela(f(), "demo-digitalizacao-massa").empty());

  respostas = {"mrYes"};  // "Deseja indexar digitalizações agora?"
  massa->btnFinalizar->click();
  ASSERT_TRUE(esperarTitulo("Indexação em massa")) << titulo() << " / " << ultimaMensagem();
  ASSERT_NE(PainelIndexacaoMassa(), nullptr);
  // The sheets went into their packages: no plain page of theirs is left but the one package
  // shown, unpacked for the screen.
  std::vector<std::string> arquivos = pastaTrabalho();
  EXPECT_TRUE(std::none_of(arquivos.begin(), arquivos.end(),
                           [](const std::string& n) { return n.rfind("dmp_", 0) == 0; }));
  const std::string primeiro = PacoteAtualMassa();
  for (const std::string& n : arquivos) {
    EXPECT_EQ(n.rfind(primeiro, 0), 0u) << n;
  }
  // Both pages of a sheet whole in the strip, and the delete button's caption inside it.
  TFaixaImagens* faixa = PainelIndexacaoMassa()->ListaImagens;
  ASSERT_EQ(faixa->count(), 2);
  for (int i = 0; i < faixa->count(); ++i) {
    EXPECT_TRUE(faixa->viewport()->rect().contains(faixa->visualItemRect(faixa->item(i)))) << i;
  }
  EXPECT_GE(PainelIndexacaoMassa()->btnExcluir->width(), PainelIndexacaoMassa()->btnExcluir->sizeHint().width());
  EXPECT_NE(f()->pnlInformacoesAdd->text().toStdString().find(" - 1 de " + std::to_string(folhas)), std::string::npos)
      << f()->pnlInformacoesAdd->text().toStdString();
  PainelIndexacaoMassa()->edtAcesso->setMaskedText("1191111000");
  PainelIndexacaoMassa()->edtCpf->setMaskedText("52998224725");
  EXPECT_FALSE(SalvarCapturaTela(f(), "demo-indexacao-massa").empty());
  avancar();
  ASSERT_TRUE(AguardarThreadsEnvio(std::chrono::seconds(20)));
  // The package sent keeps its archive alone in its folder.
  arquivos = pastaTrabalho();
  for (const std::string& n : arquivos) {
    if (n.rfind(primeiro, 0) == 0) {
      EXPECT_TRUE(n == primeiro || n == primeiro + "/" + primeiro + ".zlt") << n;
    }
  }
  ASSERT_EQ(recepcao.packages().size(), 1u);
  EXPECT_EQ(recepcao.packages()[0].accesses, (std::vector<std::string>{"1191111000|"}));
  EXPECT_EQ(recepcao.packages()[0].data.at(0), "52998224725");
  EXPECT_NE(f()->pnlInformacoesAdd->text().toStdString().find(" - 1 de " + std::to_string(folhas - 1)),
            std::string::npos)
      << f()->pnlInformacoesAdd->text().toStdString();
}

TEST_F(CaminhosDemo, TheContractFormLooksUpTheCustomerAndListsThePlansOfTheStandIn) {
  gloConexaoOnline = true;
  escolher(5);  // "Contrato de adesão - serviço móvel"
  bool visto = false;
  QString nome, rua;
  int planos = -1;
  int tentativas = 0;
  QTimer vigia;
  vigia.setInterval(50);
  QObject::connect(&vigia, &QTimer::timeout, [&] {
    auto* form = dynamic_cast<TfrmContratoVexa*>(QApplication::activeModalWidget());
    if (!form) {
      if (++tentativas > 600) vigia.stop();
      return;
    }
    vigia.stop();
    visto = true;
    planos = form->Lista("taText24")->count();
    qobject_cast<ui::MaskEdit*>(form->Controle("a1Text3"))->setMaskedText("52998224725");
    form->Botao("btnConsultarCPF")->click();
    qobject_cast<ui::MaskEdit*>(form->Controle("taText13"))->setMaskedText("01310100");
    form->Botao("btnConsultarCEP")->click();
    nome = form->Texto("taText1");
    rua = form->Texto("taText9");
    EXPECT_FALSE(SalvarCapturaTela(form, "demo-contrato").empty());
    form->imgExitHOClick();
  });
  vigia.start();
  avancar();
  vigia.stop();
  ASSERT_TRUE(visto) << titulo() << " / " << ultimaMensagem();
  EXPECT_EQ(planos, 3);
  EXPECT_EQ(nome.toStdString(), "MARIA DA SILVA");
  EXPECT_EQ(rua.toStdString(), "AVENIDA PAULISTA");
  // The plan request carries the demo's prefix and its own fields, each on its own.
  const auto consultas = servico->received("consulta");
  const auto planosPedidos = std::count_if(consultas.begin(), consultas.end(), [](const auto& r) {
    return r.value("cod") == "31" && r.value("cliente") == "DEMO" && r.field("ver");
  });
  EXPECT_EQ(planosPedidos, 1);
  EXPECT_EQ(gloTopo, 0);  // the first screen stays
}

}  // namespace
