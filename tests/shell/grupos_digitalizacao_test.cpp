// The page-scanning groups on the main form, offscreen, on a stand-alone station with the SANE
// test device: the scanning screen's page counts and moves, a page scanned and stored enciphered,
// a re-scan that replaces it, a failed scan, the screen passed over when every page is captured;
// the page-count screen's boxes, counts and rows; the document list group; and the preview form's
// zoom and rotation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTextEdit>
#include <QWheelEvent>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "database/script_banco.h"
#include "foundation/pasta_programa.h"
#include "foundation/rotinas.h"
#include "platform/imaging/image_file.h"
#include "platform/imaging/rotation.h"
#include "platform/ui/code_button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/mask_edit.h"
#include "shell/botoes_assistente.h"
#include "shell/carregar_pagina_cifrada.h"
#include "shell/digitalizacao.h"
#include "shell/globais.h"
#include "shell/grupos/grupo_acao_marketing.h"
#include "shell/grupos/grupo_digitalizador.h"
#include "shell/grupos/grupo_lista_documentos.h"
#include "shell/grupos/grupo_paginador.h"
#include "shell/grupos/grupos_escolha.h"
#include "shell/grupos/montar_grupo.h"
#include "shell/tela_assistente.h"
#include "shell/untVisualizaEn.h"
#include "shell/untZaltor.h"
#include "tests/support/banco_teste.h"
#include "tests/support/imaging/fabrica_scanner_teste.h"
#include "tests/support/imaging/fake_scanner.h"
#include "tests/support/imaging/sane_test_folder.h"
#include "tests/support/os/scoped_end_throws.h"
#include "tests/support/respondedor_dialogo.h"
#include "tests/workflow/captura_tela.h"
#include "workflow/assistente.h"
#include "workflow/atendimento.h"
#include "workflow/configuracao_estacao.h"
#include "workflow/paginas_digitalizadas.h"
#include "workflow/sequencia.h"
#include "workflow/telas.h"
#include "workflow/untZaltorFuncoes.h"

namespace {

namespace fs = std::filesystem;

// Builds the INSERT for one page row. Only document, page, order, owner, wanted flag and extension
// vary; the scan settings are fixed at 75 for dod_resolucao, 2 for dod_tipo and 80 for
// dod_qualidadejpeg. dod_arquivo is not among the columns, so a new row starts without an image,
// which is what capturada() looks for.
std::string pagina(int codigo, int numero, int ordem, const std::string& dono, bool digitalizar = true,
                   const std::string& extensao = "jpg") {
  // The values are joined to the SQL as they come, without escaping, so the arguments have to be
  // plain literals. pagina(10, 2, 0, dono) gives VALUES (10, 2, 'jpg', '<dono>', True, 75, 2, 80,
  // 0, 0, 0, 0, 0, 0), where the last 0 is dod_ordem.
  return "INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_extencao, dod_owner, dod_digitalizar, "
         "dod_resolucao, dod_tipo, dod_qualidadejpeg, dod_compressao, dod_sensibilidade, dod_intensidader, "
         "dod_intensidadeg, dod_intensidadeb, dod_ordem) VALUES (" +
         std::to_string(codigo) + ", " + std::to_string(numero) + ", '" + extensao + "', '" + dono + "', " +
         (digitalizar ? "True" : "False") + ", 75, 2, 80, 0, 0, 0, 0, 0, " + std::to_string(ordem) + ")";
}

// A station's main form on its own database, the rules given by each test.
class GruposDigitalizacao : public ::testing::Test {
 protected:
  // Order matters here: both keys and the temporary folder are set before the database is opened,
  // the group builders are installed before a screen can be shown, and the main form exists before
  // mostrar() uses it.
  void SetUp() override {
    UsarEstacaoServidorPC(dir);
    gloEstacaoIsolada = true;
    ChaveDados = "frase de dados das páginas";
    ChaveBase = "frase base das páginas";
    fs::create_directories(dir.file("tmp"));
    gloDiretorioTemp = dir.file("tmp") + "/";
    std::vector<std::string> schema;
    MontarScriptBanco(schema);
    ASSERT_EQ(AbrirBancoEstacao("PC", ChaveDados, schema), "True");
    gloEstacaoServidor = false;  // a stand-alone station serves nobody
    // The tests work through these two members: pedidos collects the dialogs the program raises,
    // and respostas holds the answers a test queues before the action that asks.
    ResponderDialogos(pedidos, respostas);
    Rotinas() = {};
    InstalarGruposEscolha();
    // The screens passed over note the repeated move instead of running it.
    const RepetirMovimento anotar = [this](bool mudarRecuo) { repeticoes.push_back(mudarRecuo); };
    InstalarGrupoAcaoMarketing(anotar);
    InstalarGrupoListaDocumentos(anotar);
    InstalarGrupoPaginador();
    InstalarGrupoDigitalizador(anotar);
    globaisAssistente = {};
    globaisParametros = {};
    gloTipoOperacao.clear();
    gloTopo = 0;
    // Name of the first device of SANE's test backend, so scans run without hardware. Tests that
    // need another scanner change gloScanner after the screen is built.
    gloScanner = "test:0";
    // Rows are inserted under this computer's name. linhas() counts by this owner, and
    // GuardarPagina() and RecuperarPagina() take it as part of the page's key.
    dono = NomeComputadorTeste();
    frmZaltorQZ = new TfrmZaltorQZ;
    // This row is written under ChaveBase, while the inserts below take executar()'s default,
    // ChaveDados.
    executar("INSERT INTO tab_parametros (par_codigo, par_nome) VALUES (1, 'Demo')", ChaveBase);
    // The rule's reg_tela_ini is 1, the tel_codigo of the one screen inserted below; mostrar()
    // opens the screen held in gloTelaInicial.
    executar(
        "INSERT INTO tab_regra (reg_codigo, reg_versao, reg_release, reg_build, reg_tela_ini, par_codigo) "
        "VALUES (1, 1, 0, 3, 1, 1)");
    executar(
        "INSERT INTO tab_telas (tel_codigo, tel_titulo, tel_instrucoes) VALUES (1, 'Digitalização', "
        "'Digitalize cada página.')");
    // Document 1 is the customer photo, which the scanning screen leaves out of its pages. The
    // last number is the page maximum, which the page-count tests meet again in texts such as "RG
    // (Max. 3)".
    for (const auto& [codigo, titulo, maximo] : std::vector<std::tuple<int, std::string, int>>{
             {1, "Foto", 1}, {10, "RG", 3}, {20, "CPF", 2}, {30, "Conta", 2}})
      executar("INSERT INTO tab_documentos (doc_codigo, doc_titulo, doc_maximopagina) VALUES (" +
               std::to_string(codigo) + ", '" + titulo + "', " + std::to_string(maximo) + ")");
  }
  void TearDown() override {
    // Deleting the preview before the main form works whether or not the main form is its parent:
    // a deleted Qt child removes itself from its parent, so the next delete does not destroy it a
    // second time.
    if (frmVisualizaEn) delete frmVisualizaEn;
    delete frmZaltorQZ;
    frmZaltorQZ = nullptr;
    // Objects released with deleteLater() wait for an event loop, and the tests do not run one.
    // Delivering the deferred deletes here destroys them now and not during a later test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::string r;
    InicializaDB(nullptr, true, 1, r);
    // The responder works on this fixture's pedidos and respostas, so it is removed while those
    // members still exist.
    DefinirRespondedorDialogo(nullptr);
    Rotinas() = {};
    // SetUp gave some of the installed builders a lambda that captures this fixture, so the
    // builders are dropped before the fixture is destroyed. The sequence and settings cleared
    // after it are globals as well and would otherwise carry a screen or a flag into the next
    // test.
    gloConstrutoresGrupo().clear();
    gloTelas.clear();
    gloSequencia.clear();
    gloTopo = 0;
    gloEstacaoIsolada = false;
    globaisParametros = {};
    globaisConfiguracaoEstacao = {};
  }

  // Runs one statement and requires the "True" result. An empty chave means ChaveDados. ASSERT_EQ
  // leaves only this helper, so after a failure the test is marked as failed but its next line
  // still runs.
  void executar(const std::string& sql, const std::string& chave = "") {
    std::string r;
    AlterarDB(nullptr, 1, "zaltor", gloArquivoLog, chave.empty() ? ChaveDados : chave, sql, r);
    ASSERT_EQ(r, "True") << sql;
  }

  // The first screen holds one group of this type.
  void tela(const std::string& tipo) {
    // Ties group 5 to screen 1, the screen that SetUp inserted. The title 'Páginas' is the heading
    // the document list test expects to read back.
    executar("INSERT INTO tab_grupos (gru_codigo, gru_titulo, gru_quadrante, gru_tipo) VALUES (5, 'Páginas', 1, '" +
             tipo + "')");
    executar("INSERT INTO tab_tela_grupo (teg_codigo, tel_codigo, gru_codigo) VALUES (5, 1, 5)");
  }

  // Loads the screens from the tables, starts the sequence at the initial screen and builds it on
  // the visible form. A test therefore calls tela() and inserts its page rows first. It may be
  // called again in the same test to build the screen anew under other globals.
  void mostrar() {
    std::string r;
    CarregarTelas(f(), gloArquivoLog, "zaltor", r, {});
    ASSERT_EQ(r, "True");
    IniciarSequencia(static_cast<int>(gloTelas.size()), gloTelaInicial);
    f()->resize(800, 600);
    f()->show();
    MostrarPrimeiraTela(LocalizarTela(gloTelaInicial));
    QCoreApplication::processEvents();
  }

  // Three pages to scan (RG 1 and 2, CPF 1), the customer photo left out.
  void tresPaginas() {
    // The two RG pages share order 0 and CPF has 1, so the expected walk is RG 1, RG 2, CPF 1. The
    // photo is marked for scanning and Conta is not: five rows in the table, three pages on the
    // screen.
    executar(pagina(10, 1, 0, dono));
    executar(pagina(10, 2, 0, dono));
    executar(pagina(20, 1, 1, dono));
    executar(pagina(1, 1, 2, dono));
    executar(pagina(30, 1, 3, dono, false));
  }

  TfrmZaltorQZ* f() const { return frmZaltorQZ; }
  // Returns null when the wizard's first group is of another type or when the screen was passed
  // over and no group was built. Tests check for null before using the pointer, and one test
  // expects it.
  TGrupoDigitalizador* digitalizador() const { return qobject_cast<TGrupoDigitalizador*>(f()->Assistente()->Grupo(0)); }
  TGrupoPaginador* paginador() const { return qobject_cast<TGrupoPaginador*>(f()->Assistente()->Grupo(0)); }

  // Whether a page row holds an image, and how many rows the station has.
  bool capturada(int codigo, int numero) {
    // The image test is part of the query, so a missing row and a row without an image both give
    // false. Owner is not part of the condition, which is enough while a test's rows all carry
    // dono.
    auto q = CriarQueryDB("qryTesteCapturada");
    std::string r;
    ConsultarDB(nullptr,
                "SELECT doc_codigo FROM tab_documentos_digitalizados WHERE doc_codigo = " + std::to_string(codigo) +
                    " AND dod_pagina = " + std::to_string(numero) + " AND dod_arquivo IS NOT NULL",
                gloArquivoLog, "zaltor", ChaveDados, q.get(), r);
    EXPECT_EQ(r, "True");
    return !q->isEmpty();
  }
  // condicao is appended directly to the WHERE clause, so it has to begin with " AND". Without it
  // the count covers all of this station's rows, captured or not.
  int linhas(const std::string& condicao = "") {
    auto q = CriarQueryDB("qryTesteLinhas");
    std::string r;
    ConsultarDB(nullptr,
                "SELECT COUNT(*) total FROM tab_documentos_digitalizados WHERE dod_owner = '" + dono + "'" + condicao,
                gloArquivoLog, "zaltor", ChaveDados, q.get(), r);
    EXPECT_EQ(r, "True");
    return q->fieldByName("total").asInteger();
  }
  // The stored page, written to a file of its own and deciphered.
  QImage guardada(int codigo, int numero, const std::string& nome) {
    // Each call in a test passes a different file name, so a picture fetched earlier is not
    // overwritten by the next one.
    const std::string arquivo = dir.file(nome);
    std::string r;
    RecuperarPagina({codigo, numero, dono}, arquivo, r);
    EXPECT_EQ(r, "True");
    return CarregarPaginaCifrada(arquivo);
  }

  // Members are built from top to bottom and destroyed in reverse, so the SANE configuration
  // folder is in place before the scanner layer and outlives it. The colour pattern gives the test
  // device a picture to deliver.
  SaneTestFolder sane{"test-picture \"Color pattern\"\n"};
  ScannerSaneInstalado scannerSane;
  PortasDBTeste portasLivres;
  TempDir dir;
  std::vector<PedidoDialogo> pedidos;
  std::deque<std::string> respostas;
  // One entry for each move a passed-over screen asks to repeat, holding the mudarRecuo value it
  // passed. An empty vector means the screen stayed.
  std::vector<bool> repeticoes;
  std::string dono;
};

// Reads the caption of a button or a label. A null pointer or a widget of another kind gives an
// empty string, because qobject_cast returns null for both.
std::string texto(const QWidget* w) {
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text().toStdString();
  if (auto* l = qobject_cast<const QLabel*>(w)) return l->text().toStdString();
  return {};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Scanning screen

TEST_F(GruposDigitalizacao, ScanningScreenCountsAndMovesOverThePages) {
  tela("DIGITALIZADOR");
  tresPaginas();
  mostrar();
  TGrupoDigitalizador* g = digitalizador();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->QuantidadePaginas(), 3);  // the photo and the unwanted document are left out
  // Each step names the button to press and the state expected after it. The null member pointer
  // in the first step presses nothing and so checks the screen as it was built. The walk goes over
  // pages 1, 2, 3, 2, 1: the first page allows only the next move, the last only the previous one,
  // the middle one both.
  struct Passo {
    QPushButton* TGrupoDigitalizador::*botao;
    std::string rotulo;
    bool anterior, proxima;
  } passos[] = {
      {nullptr, "   - RG - Pag. 1", false, true},
      {&TGrupoDigitalizador::btnProxima, "   - RG - Pag. 2", true, true},
      {&TGrupoDigitalizador::btnProxima, "   - CPF - Pag. 1", true, false},
      {&TGrupoDigitalizador::btnAnterior, "   - RG - Pag. 2", true, true},
      {&TGrupoDigitalizador::btnAnterior, "   - RG - Pag. 1", false, true},
  };
  for (const Passo& p : passos) {
    if (p.botao) (g->*p.botao)->click();
    SCOPED_TRACE(p.rotulo);
    EXPECT_EQ(texto(g->lblPagina), p.rotulo);
    EXPECT_EQ(g->btnAnterior->isEnabled(), p.anterior);
    EXPECT_EQ(g->btnProxima->isEnabled(), p.proxima);
    EXPECT_EQ(texto(g->btnDigitalizar), "&Digitalizar");
    EXPECT_TRUE(g->btnDigitalizar->isEnabled());
  }
  // Moving between pages stays inside the screen; none of the clicks may ask the wizard for
  // another move.
  EXPECT_TRUE(repeticoes.empty());
}

// A single page is the first and the last at once, so both ends of the list apply together.
TEST_F(GruposDigitalizacao, SinglePageRequestHasBothMovesDisabled) {
  tela("DIGITALIZADOR");
  executar(pagina(20, 1, 0, dono));
  mostrar();
  TGrupoDigitalizador* g = digitalizador();
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(g->btnAnterior->isEnabled());
  EXPECT_FALSE(g->btnProxima->isEnabled());
  EXPECT_EQ(texto(g->lblPagina), "   - CPF - Pag. 1");
  // The scan button is the panel's third control, right under "A&nterior" and as wide as both.
  EXPECT_EQ(g->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).value(2), g->btnDigitalizar);
  EXPECT_EQ(g->btnDigitalizar->geometry(), QRect(g->btnAnterior->x(), g->btnAnterior->y() + 25, 151, 25));
}

TEST_F(GruposDigitalizacao, ScannedPageIsStoredEncipheredAndReScanningReplacesIt) {
  tela("DIGITALIZADOR");
  tresPaginas();
  mostrar();
  TGrupoDigitalizador* g = digitalizador();
  ASSERT_NE(g, nullptr);
  g->btnProxima->click();  // RG page 2
  // The button is switched off by hand so that finding it enabled after the click shows that the
  // scan itself enabled it.
  f()->btnAvancar->setEnabled(false);
  g->btnDigitalizar->click();
  // The streamed message is evaluated only when the assertion fails, so front() is not called on
  // an empty vector.
  ASSERT_TRUE(pedidos.empty()) << pedidos.front().Mensagem;
  EXPECT_TRUE(capturada(10, 2));
  // The first page must still be without an image: the scan writes to the page being shown, not to
  // the first free one.
  EXPECT_FALSE(capturada(10, 1));
  EXPECT_EQ(texto(g->btnDigitalizar), "&Redigitalizar");
  EXPECT_EQ(texto(g->lblPagina), "   - RG - Pag. 2");  // the same row after the re-read
  EXPECT_TRUE(f()->btnAvancar->isEnabled());
  EXPECT_TRUE(f()->btnVoltar->isEnabled());
  EXPECT_TRUE(g->isEnabled());
  EXPECT_TRUE(g->imgPreview->hasImage());

  // The work file is named after the page and stays enciphered on disk.
  const std::string trabalho = gloDiretorioTemp + "10-2.jpg";
  EXPECT_EQ(g->ArquivoPreview(), trabalho);
  std::string erro;
  // The plain loader failing on the work file shows that its bytes are not a readable picture;
  // guardada() below gets the page through the deciphering loader.
  EXPECT_TRUE(imaging::LoadImage(trabalho, &erro).isNull());
  const QImage primeira = guardada(10, 2, "primeira.jpg");
  ASSERT_FALSE(primeira.isNull());
  // 75 is the dod_resolucao that pagina() stored, so the resolution travels from the row to the
  // scanner and into the saved picture.
  EXPECT_EQ(imaging::DpiFromDotsPerMeter(primeira.dotsPerMeterX()), 75);
  SalvarCapturaTela(f(), "pagina-digitalizacao");

  // The row is given another picture; re-scanning puts a scanned page back, the row count stays.
  QImage marca(8, 8, QImage::Format_RGB888);
  // An 8 by 8 picture cannot be confused with a scanned page, so its width tells which of the two
  // the row holds.
  marca.fill(Qt::red);
  ASSERT_TRUE(imaging::SaveImage(marca, dir.file("marca.jpg"), {}, &erro));
  std::string r;
  GuardarPagina({10, 2, dono}, dir.file("marca.jpg"), r);
  ASSERT_EQ(r, "True");
  // Confirms that the marker really reached the row. Without this check the comparison after the
  // second scan could pass on the first scan's image.
  ASSERT_EQ(guardada(10, 2, "marca-lida.jpg").width(), 8);
  const int antes = linhas();
  g->btnDigitalizar->click();
  EXPECT_TRUE(pedidos.empty());
  EXPECT_EQ(guardada(10, 2, "segunda.jpg").size(), primeira.size());
  EXPECT_EQ(linhas(), antes);
}

TEST_F(GruposDigitalizacao, FailedScanShowsTheMessageAndKeepsTheRow) {
  tela("DIGITALIZADOR");
  tresPaginas();
  mostrar();
  TGrupoDigitalizador* g = digitalizador();
  ASSERT_NE(g, nullptr);
  // The name changes after the screen was built and the message below quotes the new one, so the
  // scanner is looked up at the click.
  gloScanner = "Nenhum Scanner";
  g->btnDigitalizar->click();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, "Erro inicializando scanner: Nenhum Scanner");
  EXPECT_EQ(pedidos[0].Botoes, std::vector<TBotaoDialogo>{bdOk});
  // After a failure the operator can go back or try again, but not forward, since the page still
  // has no image.
  EXPECT_FALSE(f()->btnAvancar->isEnabled());
  EXPECT_TRUE(f()->btnVoltar->isEnabled());
  EXPECT_TRUE(g->isEnabled());
  EXPECT_FALSE(capturada(10, 1));
  EXPECT_EQ(texto(g->btnDigitalizar), "&Digitalizar");
}

// A scanner layer that fails with an exception: the operator reads the rescan message, the program
// goes on, and the next click scans the page.
TEST_F(GruposDigitalizacao, ScannerExceptionLetsTheOperatorScanAgain) {
  tela("DIGITALIZADOR");
  tresPaginas();
  mostrar();
  TGrupoDigitalizador* g = digitalizador();
  ASSERT_NE(g, nullptr);
  // The state is shared between the test and the fake scanner, so changing onRead later in the
  // test alters what the next scan does without installing the factory again.
  auto estado = std::make_shared<imaging::FakeScannerState>();
  estado->devices = {"MFP_Loja"};
  estado->onRead = [](int) { throw std::runtime_error("driver failure"); };
  FabricaScannerFalsa falso(estado);
  gloScanner = "MFP_Loja";
  os::ScopedEndThrows fimLancado;  // ending the program would throw here

  EXPECT_NO_THROW(g->btnDigitalizar->click());
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem,
            "Falha na atualização das propriedades da imagen digitalizada. \r\n\r\nPor favor, redigitaliza o "
            "documento.");
  EXPECT_TRUE(g->isEnabled());
  EXPECT_FALSE(capturada(10, 1));

  // With no handler set the fake read completes, so the same screen and the same button now
  // produce a page. The dialog count staying at 1 shows that this click raised no message.
  estado->onRead = nullptr;
  g->btnDigitalizar->click();
  EXPECT_EQ(pedidos.size(), 1u);
  EXPECT_TRUE(capturada(10, 1));
  EXPECT_EQ(texto(g->btnDigitalizar), "&Redigitalizar");
}

TEST_F(GruposDigitalizacao, ScreenWithEveryPageCapturedIsPassedOverInTheLastMovesDirection) {
  tela("DIGITALIZADOR");
  // The request has a single page, and its image is stored before the screen is shown, so nothing
  // is left to scan when the screen is built.
  executar(pagina(20, 1, 0, dono));
  QImage marca(8, 8, QImage::Format_RGB888);
  marca.fill(Qt::blue);
  std::string erro, r;
  ASSERT_TRUE(imaging::SaveImage(marca, dir.file("p.jpg"), {}, &erro));
  GuardarPagina({20, 1, dono}, dir.file("p.jpg"), r);
  ASSERT_EQ(r, "True");
  // Both directions are tried because a captured screen must not stop the operator on the way
  // forward or on the way back. The rule depends on gloBotaoAcionado naming the button last
  // pressed.
  for (const char* botao : {"btnAvancar", "btnVoltar"}) {
    repeticoes.clear();
    gloBotaoAcionado = botao;
    gloRecuoStatus = 1;
    mostrar();
    // No group is built for a screen that is passed over, hence the null pointer.
    EXPECT_EQ(digitalizador(), nullptr) << botao;
    EXPECT_EQ(repeticoes, std::vector<bool>{false}) << botao;  // gloRecuoStatus left alone
    EXPECT_EQ(gloRecuoStatus, 1);
  }
  // With no move to repeat the screen is built, showing the captured page.
  gloBotaoAcionado.clear();
  repeticoes.clear();
  mostrar();
  ASSERT_NE(digitalizador(), nullptr);
  EXPECT_TRUE(repeticoes.empty());
  EXPECT_EQ(texto(digitalizador()->btnDigitalizar), "&Redigitalizar");
  EXPECT_TRUE(digitalizador()->imgPreview->hasImage());
}

// "&Voltar" on the organisation form clears the scan marks of the captured pages; the scanning
// screen it goes back to still lists every page of the request, captured or not, from the first,
// so that a bad page can be scanned again.
TEST_F(GruposDigitalizacao, AfterVoltarFromTheOrganisationFormEveryPageIsListedFromTheFirst) {
  tela("DIGITALIZADOR");
  tresPaginas();
  QImage marca(8, 8, QImage::Format_RGB888);
  marca.fill(Qt::blue);
  std::string erro, r;
  ASSERT_TRUE(imaging::SaveImage(marca, dir.file("p.jpg"), {}, &erro));
  GuardarPagina({10, 1, dono}, dir.file("p.jpg"), r);
  ASSERT_EQ(r, "True");
  // What the organisation form's "&Voltar" leaves behind.
  executar("UPDATE tab_documentos_digitalizados SET dod_digitalizar = False WHERE dod_owner = '" + dono +
           "' AND dod_arquivo IS NOT NULL");
  gloBotaoAcionado = "btnVoltar";
  mostrar();
  TGrupoDigitalizador* g = digitalizador();
  ASSERT_NE(g, nullptr);
  // The last button is "btnVoltar", yet the screen stays, because RG 2 and CPF 1 still have no
  // image.
  EXPECT_TRUE(repeticoes.empty());
  // A page counts when it is marked for scanning or already captured: RG 1 by its image, RG 2 and
  // CPF 1 by their marks. Conta has neither, and the photo is left out in any case.
  EXPECT_EQ(g->QuantidadePaginas(), 3);
  EXPECT_EQ(texto(g->lblPagina), "   - RG - Pag. 1");
  EXPECT_FALSE(g->btnAnterior->isEnabled());
  EXPECT_TRUE(g->btnProxima->isEnabled());
  EXPECT_EQ(texto(g->btnDigitalizar), "&Redigitalizar");
  EXPECT_TRUE(g->imgPreview->hasImage());
  // Scanned again, the page replaces the bad one; the next pages follow.
  g->btnDigitalizar->click();
  EXPECT_TRUE(pedidos.empty());
  // The stored marker was 8 pixels wide, so any other width means the scanned page took its place.
  EXPECT_NE(guardada(10, 1, "de-novo.jpg").width(), 8);
  g->btnProxima->click();
  EXPECT_EQ(texto(g->lblPagina), "   - RG - Pag. 2");
  EXPECT_EQ(texto(g->btnDigitalizar), "&Digitalizar");
  // The unwanted document stays out.
  g->btnProxima->click();
  EXPECT_EQ(texto(g->lblPagina), "   - CPF - Pag. 1");
  EXPECT_FALSE(g->btnProxima->isEnabled());
}

TEST_F(GruposDigitalizacao, StationOfAScanServerGetsTheReservationView) {
  tela("DIGITALIZADOR");
  tresPaginas();
  // The flag is cleared after SetUp and before mostrar(), because the group chooses between its
  // own scanning controls and the reservation view while it is being built.
  gloEstacaoIsolada = false;
  mostrar();
  ASSERT_NE(digitalizador(), nullptr);
  // The view's button and grid inside the group's panel.
  EXPECT_NE(digitalizador()->findChild<QWidget*>(QStringLiteral("btnReservarScanner")), nullptr);
  EXPECT_NE(digitalizador()->findChild<QWidget*>(QStringLiteral("grdReserva")), nullptr);
  // The scanning controls are not created in this mode, so the member stays null and must not be
  // used.
  EXPECT_EQ(digitalizador()->btnDigitalizar, nullptr);
  EXPECT_FALSE(gloPermiteAvancar);
}

// ---------------------------------------------------------------------------------------------
// Preview form

TEST_F(GruposDigitalizacao, PreviewOpensWithoutRotationZoomsAndClosesOnEsc) {
  tela("DIGITALIZADOR");
  tresPaginas();
  mostrar();
  TGrupoDigitalizador* g = digitalizador();
  ASSERT_NE(g, nullptr);
  // A Qt signal is a public function, so calling it runs the connected click handler. Further down
  // ImagemClick() is called directly.
  g->imgPreview->clicked();  // no page yet: nothing opens
  EXPECT_EQ(frmVisualizaEn, nullptr);
  g->btnDigitalizar->click();
  ASSERT_TRUE(pedidos.empty());
  ImagemClick(g);
  TfrmVisualizaEn* v = frmVisualizaEn;
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->windowTitle().toStdString(), "Visualização");
  // The rotation panel stays hidden when the form is opened from the scanning screen; it is shown
  // when AbrirVisualizacao() receives a page origin, as in the rotation test.
  EXPECT_TRUE(v->pnGiro->isHidden());
  EXPECT_TRUE(v->ImgPreview->hasImage());
  EXPECT_EQ(v->lbZoom->text().toStdString(), "Zoom: 100%");
  // QRect::right() is x + width - 1, so adding 1 gives the true edge; the button ends 20 pixels
  // from the form's right side.
  EXPECT_EQ(v->btnOk->geometry().right() + 1, v->width() - 20);
  // The page file is enciphered again after the load.
  std::string erro;
  EXPECT_TRUE(imaging::LoadImage(g->ArquivoPreview(), &erro).isNull());

  // The positions cover zero, a value above 100 and an odd one. The loop ends at 37, which the
  // wheel checks below take as their starting point.
  for (int posicao : {0, 250, 37}) {
    v->tbZoom->setValue(posicao);
    EXPECT_EQ(v->lbZoom->text().toStdString(), "Zoom: " + std::to_string(posicao) + "%");
    EXPECT_DOUBLE_EQ(v->ImgPreview->zoom(), posicao);
  }
  // The wheel zooms the view and the label, not the track bar.
  QWheelEvent roda(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(v->ImgPreview, &roda);
  EXPECT_GT(v->ImgPreview->zoom(), 37);
  EXPECT_EQ(v->tbZoom->value(), 37);
  // The zoom after a wheel step can have a fraction; the label shows it cut to a whole number.
  EXPECT_EQ(v->lbZoom->text().toStdString(), "Zoom: " + std::to_string(static_cast<int>(v->ImgPreview->zoom())) + "%");
  // A slider reports a change only when its value differs. It still stood at 37 after the wheel,
  // so 120 is a real change and the view follows the track bar again.
  v->tbZoom->setValue(120);
  EXPECT_DOUBLE_EQ(v->ImgPreview->zoom(), 120);
  SalvarCapturaTela(v, "visualizacao-pagina");

  // A second click reuses the open form.
  ImagemClick(g);
  EXPECT_EQ(frmVisualizaEn, v);

  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(v, &esc);
  // Esc releases the form through a deferred delete, so the global becomes null only after these
  // events are delivered. The next click then opens a new form.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frmVisualizaEn, nullptr);
  ImagemClick(g);
  EXPECT_NE(frmVisualizaEn, nullptr);
}

namespace {

// The organisation form's side of the rotation: one current page file.
class OrigemTeste : public OrigemPaginaVisualizacao {
 public:
  std::string arquivo;
  std::vector<QImage> girosVistos;
  std::string ArquivoPaginaAtual() const override { return arquivo; }
  // The picture is loaded during the call and kept as an image, so the later size checks do not
  // depend on what the file holds once the turn has ended.
  void PaginaGirada(const std::string& plano) override {
    std::string erro;
    girosVistos.push_back(imaging::LoadImage(plano, &erro));
  }
};

}  // namespace

TEST_F(GruposDigitalizacao, FourLeftTurnsGiveBackThePageAndTheFileStaysEnciphered) {
  // The sides differ, so a quarter turn shows in the size. Red is x and green is y * 3 / 2, so no
  // two pixels share a colour; the largest values are 239, 238 and 199, all within 255.
  QImage original(240, 160, QImage::Format_RGB888);
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 240; ++x) original.setPixelColor(x, y, QColor(x, y * 3 / 2, (x + y) / 2));
  OrigemTeste origem;
  // PNG is lossless. With JPEG each save could change pixels, and the exact comparison after four
  // turns would fail.
  origem.arquivo = gloDiretorioTemp + "12-3.png";
  std::string erro, r;
  ASSERT_TRUE(imaging::SaveImage(original, origem.arquivo, {}, &erro));
  CryptFile(true, origem.arquivo, gloDiretorioTemp, ChaveDados, r);
  ASSERT_EQ(r, "True");

  // Passing the origin is what brings up the rotation panel and sends each turned page to
  // PaginaGirada().
  TfrmVisualizaEn* v = AbrirVisualizacao(f(), origem.arquivo, &origem);
  ASSERT_NE(v, nullptr);
  EXPECT_FALSE(v->pnGiro->isHidden());
  EXPECT_EQ(v->btnG1->text().toStdString(), "90º Esq.");
  for (int giro = 1; giro <= 4; ++giro) {
    v->btnG1->click();
    SCOPED_TRACE(giro);
    EXPECT_TRUE(v->btnG1->isEnabled());
    EXPECT_TRUE(imaging::LoadImage(origem.arquivo, &erro).isNull());  // enciphered after every turn
    ASSERT_EQ(static_cast<int>(origem.girosVistos.size()), giro);
    // Odd turns stand upright at 160 by 240, even ones lie at 240 by 160 again.
    EXPECT_EQ(origem.girosVistos.back().size(), giro % 2 ? QSize(160, 240) : QSize(240, 160));
    // What is on disk must be what the form shows. Both sides are converted to one pixel format,
    // because QImage equality also compares the format and a loaded file may use another.
    EXPECT_EQ(CarregarPaginaCifrada(origem.arquivo).convertToFormat(QImage::Format_RGB888),
              v->ImgPreview->image().convertToFormat(QImage::Format_RGB888));
  }
  EXPECT_EQ(v->ImgPreview->image().convertToFormat(QImage::Format_RGB888), original);
  EXPECT_EQ(CarregarPaginaCifrada(origem.arquivo).convertToFormat(QImage::Format_RGB888), original);
  v->tbZoom->setValue(250);
  SalvarCapturaTela(v, "visualizacao-giro");
  // A left turn is the opposite of a right one; 180 twice is the same page.
  v->btnG3->click();
  v->btnG1->click();
  v->btnG2->click();
  v->btnG2->click();
  EXPECT_EQ(v->ImgPreview->image().convertToFormat(QImage::Format_RGB888), original);
  // The first left turn puts the top-right corner at the top left.
  EXPECT_EQ(imaging::Rotate(original, imaging::Rotation::Left90).pixelColor(0, 0), original.pixelColor(239, 0));
}

// ---------------------------------------------------------------------------------------------
// Page-count screen

namespace {

// Builds a chosen option from tuples of code, title, page maximum and mandatory flag. Its settings
// (150, 1, 70) differ on purpose from pagina()'s (75, 2, 80), so a row the page-count screen adds
// can be told from one a test inserted.
TOpcao opcaoDocumentos(std::vector<std::tuple<int, std::string, int, bool>> documentos) {
  TOpcao o;
  o.Codigo = 1;
  o.Selecionada = true;
  for (const auto& [codigo, titulo, maximo, obrigatorio] : documentos) {
    TDocumento d;
    d.Codigo = codigo;
    d.Titulo = titulo;
    d.MaximoPagina = maximo;
    d.Pro.Obrigatorio = obrigatorio;
    d.Pro.Extensao = "JPG";
    d.Pro.ResolucaoDpi = 150;
    d.Pro.Tipo = 1;
    d.Pro.QualidadeJpeg = 70;
    o.Documentos.push_back(d);
  }
  return o;
}

}  // namespace

class Paginador : public GruposDigitalizacao {
 protected:
  // RG mandatory (max 3), CPF optional (max 2), Conta mandatory (max 2) with a captured page; the
  // options that asked for them are chosen on the screen before.
  void SetUp() override {
    GruposDigitalizacao::SetUp();
    tela("PAGINADOR");
    executar(pagina(10, 1, 0, dono));
    executar(pagina(20, 1, 1, dono));
    executar(pagina(30, 1, 2, dono));
    std::string r;
    QImage marca(8, 8, QImage::Format_RGB888);
    marca.fill(Qt::green);
    std::string erro;
    ASSERT_TRUE(imaging::SaveImage(marca, dir.file("conta.jpg"), {}, &erro));
    // Only Conta gets an image. It is the case where a mandatory document does not need to be
    // ticked.
    GuardarPagina({30, 1, dono}, dir.file("conta.jpg"), r);
    ASSERT_EQ(r, "True");
  }
  // Builds the page-count screen with an earlier choice behind it. mostrar() does not serve here:
  // it starts a new sequence, whereas these tests need a history that already holds the chosen
  // option.
  void mostrarComOpcoes() {
    std::string r;
    CarregarTelas(f(), gloArquivoLog, "zaltor", r, {});
    ASSERT_EQ(r, "True");
    // The earlier choice: an extra screen with the chosen option in the history.
    TTela escolha;
    escolha.Codigo = 99;
    TGrupo g;
    g.Codigo = 98;
    g.Tipo = "CHECK";
    g.Opcoes = {opcaoDocumentos({{10, "RG", 3, true}, {20, "CPF", 2, false}, {30, "Conta", 2, true}})};
    escolha.Grupos = {g};
    // The extra screen goes at the end, so gloTelas[0] is still the page-count screen loaded from
    // the tables.
    gloTelas.push_back(escolha);
    // Position 0 is the screen with the choice and position 1 the page-count screen. gloTopo
    // points at the latter, which leaves 99 as the earlier step the documents are gathered from.
    gloSequencia = {TSequenciaZaltor{99, {}}, TSequenciaZaltor{1, {}}};
    gloTopo = 1;
    f()->resize(800, 600);
    f()->show();
    MostrarTela(gloTelas[0]);
    QCoreApplication::processEvents();
  }
  // Reads the scan mark of the document's page 1 from the table, not from the form, so it shows
  // what the screen has written.
  bool digitalizar(int codigo) {
    auto q = CriarQueryDB("qryTesteDigitalizar");
    std::string r;
    ConsultarDB(nullptr,
                "SELECT dod_digitalizar FROM tab_documentos_digitalizados WHERE doc_codigo = " +
                    std::to_string(codigo) + " AND dod_pagina = 1",
                gloArquivoLog, "zaltor", ChaveDados, q.get(), r);
    EXPECT_EQ(r, "True");
    return q->fieldByName("dod_digitalizar").asBoolean();
  }
};

TEST_F(Paginador, BoxesAndCountsFollowObligationAndCapturedPages) {
  mostrarComOpcoes();
  TGrupoPaginador* g = paginador();
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->Linhas.size(), 3u);
  // The last field is the scan mark after the screen is built. pagina() inserted all three rows
  // marked, so the false values for CPF and Conta show that building the screen also writes the
  // marks to the table.
  struct Esperado {
    std::string rotulo;
    bool marcada, habilitada;
    std::string contagem;
    bool digitalizar;
  } esperado[] = {
      {"RG (Max. 3) - Obrigatório", true, false, "01", true},
      {"CPF (Max. 2) - Opcional", false, true, "00", false},
      {"Conta (Max. 2) - Obrigatório", false, true, "00", false},  // mandatory, but a page is captured
  };
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(esperado[i].rotulo);
    const auto& l = g->Linhas[i];
    EXPECT_EQ(l.Rotulo->text().toStdString(), esperado[i].rotulo);
    EXPECT_EQ(l.Caixa->isChecked(), esperado[i].marcada);
    EXPECT_EQ(l.Caixa->isEnabled(), esperado[i].habilitada);
    EXPECT_EQ(l.Caixa->property("Tag").toInt(), 10);
    EXPECT_EQ(l.Quantidade->maskedText().toStdString(), esperado[i].contagem);
    // The edit's Tag is its row index, the same number EditExitContagemPaginas() receives to find
    // the line.
    EXPECT_EQ(l.Quantidade->property("Tag").toInt(), static_cast<int>(i));
    EXPECT_EQ(digitalizar(l.Codigo), esperado[i].digitalizar);
  }
  EXPECT_EQ(g->Linhas[1].Caixa->y(), g->Linhas[0].Caixa->y() + g->Linhas[0].Caixa->height() + 1);
  EXPECT_TRUE(g->Teclado->isHidden());  // kiosk layout only
  EXPECT_EQ(gloListaDocumentosPaginas.Linhas.size(), 3u);
  SalvarCapturaTela(f(), "pagina-contagem");
}

TEST_F(Paginador, TickingADocumentAsksBeforeItsImagesGo) {
  mostrarComOpcoes();
  TGrupoPaginador* g = paginador();
  ASSERT_NE(g, nullptr);
  auto& conta = g->Linhas[2];
  ASSERT_TRUE(capturada(30, 1));

  // Answering No puts the box back to unticked. That reversal is itself a change of the box, yet
  // it must not ask again: one dialog is recorded, and the image and the mark stay as they were.
  respostas = {"mrNo"};
  conta.Caixa->setChecked(true);
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem,
            "Caso exista(m), a(s) imagem(ns) associada ao documento \"Conta (Max. 2) - Obrigatório\" será(ão) "
            "excluída(s). Confirmar ação?");
  EXPECT_EQ(pedidos[0].Botoes, (std::vector<TBotaoDialogo>{bdSim, bdNao}));
  EXPECT_FALSE(conta.Caixa->isChecked());
  EXPECT_TRUE(capturada(30, 1));
  EXPECT_FALSE(digitalizar(30));

  // With Yes the stored image is removed, the count becomes "01" and the row is marked for
  // scanning. Since Conta is mandatory, its box then locks like RG's did from the start.
  respostas = {"mrYes"};
  conta.Caixa->setChecked(true);
  EXPECT_EQ(conta.Quantidade->maskedText().toStdString(), "01");
  EXPECT_FALSE(capturada(30, 1));
  EXPECT_TRUE(digitalizar(30));
  EXPECT_FALSE(conta.Caixa->isEnabled());  // mandatory

  // Unticking an optional document: count "00", not to be scanned.
  auto& cpf = g->Linhas[1];
  respostas = {"mrYes"};
  cpf.Caixa->setChecked(true);
  EXPECT_TRUE(digitalizar(20));
  EXPECT_TRUE(cpf.Caixa->isEnabled());
  cpf.Caixa->setChecked(false);
  EXPECT_EQ(cpf.Quantidade->maskedText().toStdString(), "00");
  EXPECT_FALSE(digitalizar(20));
}

TEST_F(Paginador, CountEditAddsAndDeletesPageRowsWithinTheMaximum) {
  mostrarComOpcoes();
  TGrupoPaginador* g = paginador();
  ASSERT_NE(g, nullptr);
  auto& rg = g->Linhas[0];
  const auto contar = [this] { return linhas(" AND doc_codigo = 10"); };

  // RG starts with one row, so a count of 3 adds pages 2 and 3. The handler is called directly,
  // which keeps the test independent of keyboard focus; it also pads the text to "03".
  rg.Quantidade->setMaskedText(QStringLiteral("3"));
  EditExitContagemPaginas(g, 0);
  EXPECT_EQ(rg.Quantidade->maskedText().toStdString(), "03");
  EXPECT_EQ(contar(), 3);
  // The new row takes its settings from the option's document (150, 1, 70), not from the existing
  // page 1.
  EXPECT_EQ(linhas(" AND doc_codigo = 10 AND dod_pagina = 3 AND dod_resolucao = 150 AND dod_tipo = 1 AND "
                   "dod_qualidadejpeg = 70 AND dod_digitalizar = True"),
            1);

  // One above the maximum of 3: the operator gets a message and no rows are added or removed. Zero
  // is refused below as well, with the wording for a mandatory document.
  rg.Quantidade->setMaskedText(QStringLiteral("04"));
  EditExitContagemPaginas(g, 0);
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, "Quantidade de páginas à digitalizar deve ser maior que 0 e menor ou igual a 3!");
  EXPECT_EQ(contar(), 3);

  rg.Quantidade->setMaskedText(QStringLiteral("00"));
  EditExitContagemPaginas(g, 0);
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[1].Mensagem,
            "Documento obrigatório, quantidade de páginas à digitalizar deve ser maior que 0 e menor ou igual a 3!");
  EXPECT_EQ(contar(), 3);

  // Fewer pages: the pages above the count go, unless they hold an image.
  std::string r;
  // Page 3 gets an image before the count drops to 1. Pages 2 and 3 are then both above the count,
  // but only page 2 is deleted, leaving pages 1 and 3: two rows.
  GuardarPagina({10, 3, dono}, dir.file("conta.jpg"), r);
  ASSERT_EQ(r, "True");
  rg.Quantidade->setMaskedText(QStringLiteral("01"));
  EditExitContagemPaginas(g, 0);
  EXPECT_EQ(contar(), 2);
  EXPECT_TRUE(capturada(10, 3));
}

TEST_F(Paginador, OrderingPutsFotoFirstAndRewritesTheOrder) {
  // The photo is inserted with order 5, behind all the others, so finding it first is the work of
  // the ordering. Conta is missing from the option below, and its stored row produces no line.
  executar(pagina(1, 1, 5, dono));
  gloDocDigOrdem = true;
  std::string r;
  CarregarTelas(f(), gloArquivoLog, "zaltor", r, {});
  ASSERT_EQ(r, "True");
  TTela escolha;
  escolha.Codigo = 99;
  TGrupo g;
  g.Tipo = "CHECK";
  g.Opcoes = {opcaoDocumentos({{1, "Foto", 1, true}, {10, "RG", 3, true}, {20, "CPF", 2, false}})};
  escolha.Grupos = {g};
  gloTelas.push_back(escolha);
  gloSequencia = {TSequenciaZaltor{99, {}}, TSequenciaZaltor{1, {}}};
  gloTopo = 1;
  MostrarTela(gloTelas[0]);
  ASSERT_NE(paginador(), nullptr);
  const auto& l = paginador()->Linhas;
  ASSERT_EQ(l.size(), 3u);
  // The result follows neither the document codes nor the order in the option, which lists 10
  // before 20.
  EXPECT_EQ(l[0].Codigo, 1);
  EXPECT_EQ(l[1].Codigo, 20);
  EXPECT_EQ(l[2].Codigo, 10);
  // Each dod_ordem becomes the line's position. The rows went in with 5 for the photo, 1 for CPF
  // and 0 for RG, so the photo and RG show that the values are rewritten.
  EXPECT_EQ(linhas(" AND doc_codigo = 1 AND dod_ordem = 0"), 1);
  EXPECT_EQ(linhas(" AND doc_codigo = 20 AND dod_ordem = 1"), 1);
  EXPECT_EQ(linhas(" AND doc_codigo = 10 AND dod_ordem = 2"), 1);
}

TEST_F(Paginador, KeypadShowsInKioskLayoutAndTypesIntoTheFocusedEdit) {
  // Set before the screen is built, because the group decides then whether its keypad is visible.
  gloLayoutQuiosque = true;
  mostrarComOpcoes();
  TGrupoPaginador* g = paginador();
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(g->Teclado->isHidden());
  EXPECT_EQ(g->Teclado->geometry(), QRect(600, 55, 154, 205));
  auto* cpf = g->Linhas[1].Quantidade;
  f()->activateWindow();
  cpf->setFocus();
  QCoreApplication::processEvents();
  // The keypad types into the widget that has the focus, and an offscreen platform may not grant
  // it. The test is skipped then, since a failure would say nothing about the keypad.
  if (QApplication::focusWidget() != cpf) GTEST_SKIP() << "the offscreen platform gave the focus elsewhere";
  cpf->selectAll();
  // Tag -1 erases. The selected "00" goes, the second click does no harm, and 2 is typed into an
  // empty edit. The text stays "2" and not "02" because padding belongs to the exit handler, which
  // has not run.
  TecladoClick(-1);
  TecladoClick(-1);
  TecladoClick(2);
  EXPECT_EQ(cpf->maskedText().toStdString(), "2");
  TecladoClick(42);  // another tag types nothing
  EXPECT_EQ(cpf->maskedText().toStdString(), "2");
}

// ---------------------------------------------------------------------------------------------
// Document list group

TEST_F(GruposDigitalizacao, DocumentListShowsTheTitleAndOneLinePerDocument) {
  tela("LISTDOC");
  std::string r;
  CarregarTelas(f(), gloArquivoLog, "zaltor", r, {});
  ASSERT_EQ(r, "True");
  TTela escolha;
  escolha.Codigo = 99;
  TGrupo g;
  g.Tipo = "CHECK";
  g.Opcoes = {opcaoDocumentos({{10, "RG", 3, true}, {20, "CPF", 2, false}})};
  escolha.Grupos = {g};
  gloTelas.push_back(escolha);
  gloSequencia = {TSequenciaZaltor{99, {}}, TSequenciaZaltor{1, {}}};
  gloTopo = 1;
  MostrarTela(gloTelas[0]);
  auto* lista = qobject_cast<QTextEdit*>(f()->Assistente()->Grupo(0));
  ASSERT_NE(lista, nullptr);
  EXPECT_TRUE(lista->isReadOnly());
  EXPECT_EQ(lista->toPlainText().toStdString(),
            "Páginas\n\n   - RG (Max. 3) - Obrigatório\n   - CPF (Max. 2) - Opcional");
  // No page rows were inserted beforehand, so these two, one for each document, were created when
  // the list was built.
  EXPECT_EQ(linhas(), 2);
  EXPECT_TRUE(repeticoes.empty());
  // A "LISTMASSA" group builds the same and moves on.
  gloTelas[0].Grupos[0].Tipo = "LISTMASSA";
  gloBotaoAcionado = "btnAvancar";
  MostrarTela(gloTelas[0]);
  // Here the repeated move passes true, unlike the captured scanning screen, which passes false
  // and leaves gloRecuoStatus alone.
  EXPECT_EQ(repeticoes, std::vector<bool>{true});
}

// The count tests call the exit handler themselves; this one checks that losing the focus really
// triggers it.
TEST_F(Paginador, LeavingACountEditForAnotherControlRunsItsExitHandler) {
  mostrarComOpcoes();
  TGrupoPaginador* g = paginador();
  ASSERT_NE(g, nullptr);
  auto* rg = g->Linhas[0].Quantidade;
  f()->activateWindow();
  rg->setFocus();
  QCoreApplication::processEvents();
  if (QApplication::focusWidget() != rg) GTEST_SKIP() << "the offscreen platform gave the focus elsewhere";
  rg->setMaskedText(QStringLiteral("2"));
  // Moving the focus to CPF's edit is the event under test. RG had one row and its count is now 2,
  // so one page is added and the text is padded to "02".
  g->Linhas[1].Quantidade->setFocus();
  QCoreApplication::processEvents();
  EXPECT_EQ(rg->maskedText().toStdString(), "02");
  EXPECT_EQ(linhas(" AND doc_codigo = 10"), 2);
}

// There are no page rows and no earlier choice, so no document reaches the screen. It must still
// build without a dialog, with the keypad's eleven buttons and no count edits.
TEST_F(GruposDigitalizacao, EmptyDocumentListBuildsTheKeypadOnly) {
  tela("PAGINADOR");
  gloLayoutQuiosque = true;
  mostrar();
  TGrupoPaginador* g = paginador();
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->Linhas.empty());
  ASSERT_NE(g->Teclado, nullptr);
  EXPECT_FALSE(g->Teclado->isHidden());
  EXPECT_EQ(g->Teclado->findChildren<QAbstractButton*>().size(), 11);
  EXPECT_EQ(g->findChildren<ui::MaskEdit*>().size(), 0);
  EXPECT_TRUE(pedidos.empty());
}
