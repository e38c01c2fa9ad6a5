// The contract preview: paging, zoom, and printing through a recording printer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

#include "contract/preenchimento_contrato.h"
#include "contract/untPDFView.h"
#include "contract/zoom_visualizacao.h"
#include "foundation/untDialog.h"
#include "platform/pdf/page_renderer.h"
#include "tests/support/respondedor_dialogo.h"
#include "tests/support/temp_dir.h"
#include "tests/workflow/captura_tela.h"
#include "tools/contract-templates/contract_templates.h"

namespace ct = contract_templates;

namespace {

// Records the page images it is given, in order; fails at one page when told to.
class ImpressoraGravadora : public ImpressoraContrato {
 public:
  struct Folha {
    QString nome;
    QSize tamanho;
  };
  // Pointers into the fixture, because the viewer receives ownership of the printer and the tests
  // read the results after the print, when the printer may be gone.
  std::vector<Folha>* folhas;
  int* trabalhos;
  int falharNaFolha = 0;  // 1-based sheet that fails; 0 never

  ImpressoraGravadora(std::vector<Folha>* destino, int* jobs) : folhas(destino), trabalhos(jobs) {}
  std::string ImprimirImagens(const std::vector<QString>& Arquivos) override {
    // Counted before the first page, so a job that fails midway is counted as well.
    ++*trabalhos;
    for (const QString& arquivo : Arquivos) {
      // Name and size are taken while the file exists, since the viewer deletes its images after
      // printing. The page is recorded before the failure test: with falharNaFolha at 3, the list
      // ends with three entries.
      folhas->push_back({QFileInfo(arquivo).fileName(), QImageReader(arquivo).size()});
      // The count runs over the shared list, so pages of earlier jobs in the same test add to it.
      // A value of 0 cannot match, because the list has at least one entry by now.
      if (static_cast<int>(folhas->size()) == falharNaFolha) return "papel atolado";
    }
    // "OK" reports success; any other text is a failure that the viewer puts in its message.
    return "OK";
  }
};

// A fresh work folder, a dialog answerer that records the messages, and a prepared document.
class VisualizadorContrato : public ::testing::Test {
 protected:
  void SetUp() override {
    // qgetenv gives an empty array both for an unset and for an empty variable, so the difference
    // is kept separately for TearDown.
    temAnterior = qEnvironmentVariableIsSet("TEMP");
    tempAnterior = qgetenv("TEMP");
    // Set before a test creates a viewer, so that work folders derived from TEMP fall inside the
    // fixture's folder.
    qputenv("TEMP", QByteArray::fromStdString(dir.path().string()));
    DefinirRespondedorDialogo([this](const PedidoDialogo& pedido) {
      mensagens.push_back(pedido.Mensagem);
      return std::string("mrOk");
    });
  }
  void TearDown() override {
    DefinirRespondedorDialogo(nullptr);
    // The standard library also takes the temporary folder from TEMP.
    if (temAnterior) {
      qputenv("TEMP", tempAnterior);
    } else {
      qunsetenv("TEMP");
    }
  }

  // Writes a template of the kind into the test folder and returns the filled document, ready to
  // be moved into a viewer. The same two controls are passed whatever the kind, and the file name
  // depends on the kind, so a second call for one kind overwrites the first template.
  std::unique_ptr<pdf::PageRenderer> Documento(int tipo, ct::Variant variante = ct::Variant::Normal) {
    const std::string modelo = dir.file(ct::TemplateFileName(tipo));
    ct::WriteTemplate(modelo, tipo, variante);
    return PrepararContratoPDF(modelo, tipo,
                               {{"taText1", ControleContrato::Tipo::Edicao, "CLIENTE DE TESTE", false},
                                {"ttText1", ControleContrato::Tipo::Edicao, "CEDENTE DE TESTE", false}});
  }

  // The printer choice of a viewer that prints through the recording printer (nullptr: the
  // dialog is cancelled).
  EscolherImpressora Impressora(bool cancelar, int falharNaFolha = 0) {
    // The counters are updated before the cancel check, so a cancelled dialog still counts as
    // offered. The lambda holds this, so a viewer using it must not outlive the fixture.
    return [this, cancelar, falharNaFolha](QWidget*, int paginas) -> std::unique_ptr<ImpressoraContrato> {
      paginasOferecidas = paginas;
      ++dialogos;
      if (cancelar) return nullptr;
      auto impressora = std::make_unique<ImpressoraGravadora>(&folhas, &trabalhos);
      impressora->falharNaFolha = falharNaFolha;
      return impressora;
    };
  }

  // A work folder that does not exist gives an empty list, the same result as one with no matching
  // image.
  QStringList ImagensNaPasta(const TfrmPDFViewer& v) const {
    return QDir(v.DiretorioTrabalho()).entryList({QStringLiteral("Contrato*")}, QDir::Files);
  }

  // Plants a 10 by 10 image where the viewer keeps its pages. That size is far from a page at 300
  // dpi, so a stale image that got printed would fail the size check. The folder is created first
  // because the viewer may not have made it yet.
  void CriarImagemVelha(const TfrmPDFViewer& v, const QString& nome) {
    QDir().mkpath(v.DiretorioTrabalho());
    QImage velha(10, 10, QImage::Format_RGB32);
    velha.fill(Qt::red);
    ASSERT_TRUE(velha.save(QDir(v.DiretorioTrabalho()).filePath(nome), "JPG"));
  }

  bool temAnterior = false;
  QByteArray tempAnterior;
  TempDir dir;
  std::vector<std::string> mensagens;
  std::vector<ImpressoraGravadora::Folha> folhas;
  int trabalhos = 0;
  int paginasOferecidas = 0;
  int dialogos = 0;
};

}  // namespace

TEST(ZoomVisualizacao, StepsOf25NeverBelow25) {
  struct Caso {
    int zoom, acima, abaixo;
  };
  // Stepping goes to the next multiple of 25, not by a plain 25: 110 goes up to 125 and down to
  // 100, and 199 up to 200 and down to 175. Values below 25, negative ones included, land on 25 in
  // both directions.
  for (const Caso c : {Caso{100, 125, 75}, Caso{110, 125, 100}, Caso{25, 50, 25}, Caso{30, 50, 25}, Caso{24, 25, 25},
                       Caso{0, 25, 25}, Caso{-40, 25, 25}, Caso{199, 200, 175}, Caso{200, 225, 175}}) {
    EXPECT_EQ(ZoomAcima(c.zoom), c.acima) << c.zoom;
    EXPECT_EQ(ZoomAbaixo(c.zoom), c.abaixo) << c.zoom;
  }
  // Empty, non-numeric and too small texts all fall back to the minimum of 25.
  EXPECT_EQ(ZoomDoTexto(""), 25);
  EXPECT_EQ(ZoomDoTexto("abc"), 25);
  EXPECT_EQ(ZoomDoTexto("10"), 25);
  EXPECT_EQ(ZoomDoTexto("150"), 150);
  // The resolution is the zoom times 1.2, so 100 gives 120 dpi and 110 gives 132.
  EXPECT_EQ(ResolucaoDoZoom(100), 120);
  EXPECT_EQ(ResolucaoDoZoom(25), 30);
  EXPECT_EQ(ResolucaoDoZoom(110), 132);
}

TEST_F(VisualizadorContrato, ShowsThePageAt120DpiAtZoom100AndFollowsTheZoomButtons) {
  TfrmPDFViewer v;
  v.DocumentoPDF = Documento(2);
  const QImage a120 = v.DocumentoPDF->renderPage(1, 120);
  v.PaginaAtual = 1;
  v.MostrarPagina();
  EXPECT_EQ(v.edZoom->text(), "100");
  EXPECT_FALSE(v.edZoom->isEnabled());
  EXPECT_EQ(v.imgPreview->pixmap().size(), a120.size());

  // BtnZoomOut raises the zoom and BtnZoomIn lowers it. From 100 this click gives 125, which is
  // 150 dpi.
  v.BtnZoomOut->click();
  EXPECT_EQ(v.edZoom->text(), "125");
  EXPECT_EQ(v.imgPreview->pixmap().size(), v.DocumentoPDF->renderPage(1, 150).size());
  // Four clicks go from 125 through 100, 75 and 50 to 25; the other two must leave it there.
  for (int i = 0; i < 6; ++i) v.BtnZoomIn->click();
  EXPECT_EQ(v.edZoom->text(), "25");
  EXPECT_EQ(v.imgPreview->pixmap().size(), v.DocumentoPDF->renderPage(1, 30).size());
  // Emptying the field by code still triggers its change handling: the text returns to 25 and the
  // page stays visible.
  v.edZoom->setText("");
  EXPECT_EQ(v.edZoom->text(), "25");
  EXPECT_FALSE(v.imgPreview->pixmap().isNull());

  // Paging stays within the document.
  const int paginas = v.DocumentoPDF->pageCount();
  v.BtnPriorPage->click();
  EXPECT_EQ(v.PaginaAtual, 1);
  // Page 1 needs paginas - 1 clicks to reach the end, so the last three clicks must have no
  // effect.
  for (int i = 0; i < paginas + 2; ++i) v.BtnNextPage->click();
  EXPECT_EQ(v.PaginaAtual, paginas);
  v.BtnPriorPage->click();
  EXPECT_EQ(v.PaginaAtual, paginas - 1);

  v.edZoom->setText("100");
  v.PaginaAtual = 1;
  v.MostrarPagina();
  v.resize(1016, 748);
  v.show();
  const std::string captura = SalvarCapturaTela(&v, "visualizador-contrato");
  EXPECT_FALSE(captura.empty());
}

TEST_F(VisualizadorContrato, PrintsEveryPageInPageOrderAndLeavesNoImage) {
  TfrmPDFViewer v(nullptr, Impressora(false));
  v.DocumentoPDF = Documento(0);
  ASSERT_EQ(v.DocumentoPDF->pageCount(), 11);
  // Images of an earlier print, which must not be printed with this contract.
  CriarImagemVelha(v, "ContratoPagina12.jpg");
  CriarImagemVelha(v, "ContratoAntigo.jpg");
  v.BtnPrint->click();
  EXPECT_EQ(paginasOferecidas, 11);
  EXPECT_EQ(trabalhos, 1);
  ASSERT_EQ(folhas.size(), 11u);
  const QSize a4a300 = v.DocumentoPDF->renderPage(1, 300).size();
  // The order must follow the page number. Sorting the names as text would put
  // ContratoPagina10.jpg before ContratoPagina2.jpg.
  for (int p = 1; p <= 11; ++p) {
    EXPECT_EQ(folhas[p - 1].nome.toStdString(), QStringLiteral("ContratoPagina%1.jpg").arg(p).toStdString());
    EXPECT_EQ(folhas[p - 1].tamanho, a4a300) << p;
  }
  EXPECT_TRUE(ImagensNaPasta(v).isEmpty()) << ImagensNaPasta(v).join(",").toStdString();
  // State 1 stands for a completed print, and closing the viewer then gives result 1; without one
  // the state is 0 and the result 2.
  EXPECT_EQ(v.EstadoImpressao(), 1);
  EXPECT_TRUE(mensagens.empty());
  v.SpeedButton1->click();
  EXPECT_EQ(v.result(), 1);
}

TEST_F(VisualizadorContrato, ACancelledOrFailedPrintStoresNothing) {
  {
    TfrmPDFViewer v(nullptr, Impressora(true));
    v.DocumentoPDF = Documento(1);
    CriarImagemVelha(v, "ContratoPagina1.jpg");
    v.BtnPrint->click();
    EXPECT_EQ(dialogos, 1);
    EXPECT_TRUE(folhas.empty());
    EXPECT_EQ(v.EstadoImpressao(), 0);
    v.SpeedButton1->click();
    EXPECT_EQ(v.result(), 2);
  }
  {
    // The cancelled case above left folhas empty, so the failure falls on this document's third
    // page and the other eight are not printed.
    TfrmPDFViewer v(nullptr, Impressora(false, 3));
    v.DocumentoPDF = Documento(0);
    v.BtnPrint->click();
    EXPECT_EQ(folhas.size(), 3u);
    EXPECT_EQ(v.EstadoImpressao(), 0);
    EXPECT_TRUE(ImagensNaPasta(v).isEmpty());
    ASSERT_EQ(mensagens.size(), 1u);
    EXPECT_NE(mensagens[0].find("papel atolado"), std::string::npos);
    v.close();
    EXPECT_EQ(v.result(), 2);
  }
}

TEST_F(VisualizadorContrato, AnUnloadableTemplatePrintsNothingEvenWithStaleImages) {
  TfrmPDFViewer v(nullptr, Impressora(false));
  v.DocumentoPDF = Documento(0, ct::Variant::Damaged);
  v.PaginaAtual = 1;
  v.MostrarPagina();
  EXPECT_TRUE(v.imgPreview->pixmap().isNull());
  CriarImagemVelha(v, "ContratoPagina1.jpg");
  v.BtnPrint->click();
  // The viewer gives up before offering a printer, so the stale image has no chance of being sent.
  EXPECT_EQ(dialogos, 0);
  EXPECT_TRUE(folhas.empty());
  EXPECT_EQ(v.EstadoImpressao(), 0);
  EXPECT_EQ(mensagens.size(), 1u);
  // A plain QDialog would give 0 on reject; the viewer turns it into 2, as its close button does.
  v.reject();
  EXPECT_EQ(v.result(), 2);
}

TEST_F(VisualizadorContrato, TheModalPreviewOpensMaximisedOnPageOneAndClosesWithCancel) {
  bool vista = false;
  // Queued before the call below because that call blocks in the modal loop, which is where this
  // lambda runs. Its click on SpeedButton1 ends the loop and lets the call return.
  QTimer::singleShot(0, [&] {
    auto* v = qobject_cast<TfrmPDFViewer*>(QApplication::activeModalWidget());
    ASSERT_NE(v, nullptr);
    vista = true;
    EXPECT_TRUE(v->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(v->PaginaAtual, 1);
    EXPECT_FALSE(v->imgPreview->pixmap().isNull());
    v->SpeedButton1->click();
  });
  EXPECT_EQ(ExibirContratoPDF(nullptr, Documento(1)), 2);
  // Shows that the checks in the lambda ran, since its fatal assertion would leave only the
  // lambda.
  EXPECT_TRUE(vista);
}
