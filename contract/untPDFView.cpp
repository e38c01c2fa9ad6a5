/*
 * Runs the contract preview: ExibirContratoPDF hands a document to a viewer, draws page 1 and
 * blocks until the viewer closes. The page and zoom buttons change PaginaAtual or the text of
 * edZoom, and both paths end in MostrarPagina, which renders the page afresh. Printing goes
 * through image files in a work folder, which is emptied before and after the run. The outcome is
 * kept in estadoImpressao_, and done turns that into the dialog's result whatever value it was
 * called with.
 */
#include "contract/untPDFView.h"

#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "contract/zoom_visualizacao.h"
#include "foundation/untDialog.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/pdf/page_renderer.h"

namespace {

// The object name is the control's own name, so it can be found with findChild; the parent owns
// the button.
QToolButton* Botao(QWidget* pai, const char* nome, const QString& texto, const QString& dica) {
  auto* botao = new QToolButton(pai);
  botao->setObjectName(QString::fromLatin1(nome));
  botao->setText(texto);
  botao->setToolTip(dica);
  botao->setAutoRaise(true);
  botao->setMinimumSize(32, 28);
  return botao;
}

}  // namespace

// Only builds the window and draws nothing: DocumentoPDF is still null here, so the caller sets it
// and then calls MostrarPagina.
TfrmPDFViewer::TfrmPDFViewer(QWidget* Pai, EscolherImpressora Escolha)
    : QDialog(Pai, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint),
      escolherImpressora_(std::move(Escolha)) {
  setObjectName(QStringLiteral("frmPDFViewer"));
  setWindowTitle(QStringLiteral("Contrato"));
  resize(1016, 748);

  // The work folder is only named here; BtnPrintClick creates it when a print starts.
  std::string temp;
  LerVariavelAmbiente("TEMP", temp);
  diretorioTrabalho_ = QDir(QString::fromStdString(temp)).filePath(QStringLiteral("Zaltor"));

  auto* barra = new QWidget(this);
  barra->setObjectName(QStringLiteral("ToolBar1"));
  auto* linha = new QHBoxLayout(barra);
  linha->setContentsMargins(4, 2, 4, 2);
  BtnPrint = Botao(barra, "BtnPrint", QStringLiteral("Imprimir"), QStringLiteral("Imprimir"));
  BtnPriorPage = Botao(barra, "BtnPriorPage", QStringLiteral("◀"), QStringLiteral("Página anterior"));
  BtnNextPage = Botao(barra, "BtnNextPage", QStringLiteral("▶"), QStringLiteral("Próxima página"));
  BtnZoomIn = Botao(barra, "BtnZoomIn", QStringLiteral("−"), QStringLiteral("Menus zoom"));
  edZoom = new QLineEdit(QStringLiteral("100"), barra);
  edZoom->setObjectName(QStringLiteral("edZoom"));
  // The box can't be typed in, so its text changes through code. That text is also the only place
  // where the current zoom is kept.
  edZoom->setEnabled(false);
  edZoom->setFixedWidth(48);
  edZoom->setAlignment(Qt::AlignCenter);
  BtnZoomOut = Botao(barra, "BtnZoomOut", QStringLiteral("+"), QStringLiteral("Mais zoom"));
  SpeedButton1 = Botao(barra, "SpeedButton1", QStringLiteral("Sair"), QStringLiteral("Sair"));
  // SpeedButton1 is left out of this list because it goes after the stretch, which pushes it to
  // the right end of the bar.
  for (QWidget* w :
       std::initializer_list<QWidget*>{BtnPrint, BtnPriorPage, BtnNextPage, BtnZoomIn, edZoom, BtnZoomOut}) {
    linha->addWidget(w);
  }
  linha->addStretch(1);
  linha->addWidget(SpeedButton1);

  PreviewScrollBox = new QScrollArea(this);
  PreviewScrollBox->setObjectName(QStringLiteral("PreviewScrollBox"));
  // The label keeps the size of its page image and the scroll area scrolls over it. With true, the
  // area would resize the label itself.
  PreviewScrollBox->setWidgetResizable(false);
  PreviewScrollBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Made without a parent because setWidget takes ownership of the label.
  imgPreview = new QLabel;
  imgPreview->setObjectName(QStringLiteral("imgPreview"));
  PreviewScrollBox->setWidget(imgPreview);

  SbPageNo = new QStatusBar(this);
  SbPageNo->setObjectName(QStringLiteral("SbPageNo"));
  SbPageNo->setSizeGripEnabled(false);

  auto* coluna = new QVBoxLayout(this);
  coluna->setContentsMargins(0, 0, 0, 0);
  coluna->setSpacing(0);
  coluna->addWidget(barra);
  coluna->addWidget(PreviewScrollBox, 1);
  coluna->addWidget(SbPageNo);

  connect(BtnPrint, &QToolButton::clicked, this, &TfrmPDFViewer::BtnPrintClick);
  connect(BtnPriorPage, &QToolButton::clicked, this, &TfrmPDFViewer::BtnPriorPageClick);
  connect(BtnNextPage, &QToolButton::clicked, this, &TfrmPDFViewer::BtnNextPageClick);
  connect(BtnZoomIn, &QToolButton::clicked, this, &TfrmPDFViewer::BtnZoomInClick);
  connect(BtnZoomOut, &QToolButton::clicked, this, &TfrmPDFViewer::BtnZoomOutClick);
  connect(SpeedButton1, &QToolButton::clicked, this, &TfrmPDFViewer::SpeedButton1Click);
  // Connected after the box got its initial "100", so that first text triggers no drawing.
  connect(edZoom, &QLineEdit::textChanged, this, &TfrmPDFViewer::edZoomChange);
  // QLineEdit has no plain focus-lost signal, so eventFilter watches for the FocusOut event.
  edZoom->installEventFilter(this);
}

// Defaulted here and not in the header, where PageRenderer is only declared: unique_ptr needs the
// complete type to delete the document.
TfrmPDFViewer::~TfrmPDFViewer() = default;

// Clears the old image and scrolls back to the top left first, so a page that can't be rendered
// leaves an empty preview and not the previous page. The status bar still names the page in that
// case.
void TfrmPDFViewer::MostrarPagina() {
  imgPreview->setPixmap(QPixmap());
  imgPreview->resize(0, 0);
  PreviewScrollBox->horizontalScrollBar()->setValue(0);
  PreviewScrollBox->verticalScrollBar()->setValue(0);
  const int paginas = DocumentoPDF ? DocumentoPDF->pageCount() : 0;
  if (paginas > 0) {
    // Zoom changes the rendering resolution and doesn't stretch a finished image: "100" gives 120
    // dpi, "125" gives 150 dpi.
    const QImage imagem = DocumentoPDF->renderPage(PaginaAtual, ResolucaoDoZoom(ZoomDoTexto(edZoom->text())));
    if (!imagem.isNull()) {
      imgPreview->setPixmap(QPixmap::fromImage(imagem));
      // Needed because the scroll area doesn't resize the label, which was just set to 0 by 0.
      imgPreview->adjustSize();
    }
    SbPageNo->showMessage(QStringLiteral("Página %1 de %2").arg(PaginaAtual).arg(paginas));
  } else {
    SbPageNo->clearMessage();
  }
}

// On page 1 the number stays, but the page is still redrawn and scrolled back to its top.
void TfrmPDFViewer::BtnPriorPageClick() {
  if (PaginaAtual > 1) --PaginaAtual;
  MostrarPagina();
}

void TfrmPDFViewer::BtnNextPageClick() {
  if (DocumentoPDF && PaginaAtual < DocumentoPDF->pageCount()) ++PaginaAtual;
  MostrarPagina();
}

// Lowers the zoom, as its "−" caption says: 100 becomes 75. At 25 the text stays the same, so
// textChanged isn't emitted and nothing is redrawn.
void TfrmPDFViewer::BtnZoomInClick() { edZoom->setText(QString::number(ZoomAbaixo(ZoomDoTexto(edZoom->text())))); }

// Raises the zoom: 100 becomes 125. The redraw comes from edZoomChange, not from here.
void TfrmPDFViewer::BtnZoomOutClick() { edZoom->setText(QString::number(ZoomAcima(ZoomDoTexto(edZoom->text())))); }

void TfrmPDFViewer::edZoomChange() {
  if (edZoom->text().isEmpty()) {
    edZoom->setText(QString::number(kZoomMinimo));  // changes the text again, which redraws
    return;
  }
  MostrarPagina();
}

void TfrmPDFViewer::edZoomExit() {
  if (!edZoom->text().isEmpty()) MostrarPagina();
}

// The event is only observed: it goes on to the base class, so the edit still handles its loss of
// focus.
bool TfrmPDFViewer::eventFilter(QObject* Objeto, QEvent* Evento) {
  if (Objeto == edZoom && Evento->type() == QEvent::FocusOut) edZoomExit();
  return QDialog::eventFilter(Objeto, Evento);
}

// Prints in two stages, first writing the pages as images and then sending those to the chosen
// printer. The preview stays open afterwards, and only closing it reports the outcome.
void TfrmPDFViewer::BtnPrintClick() {
  if (!DocumentoPDF) return;
  const int paginas = DocumentoPDF->pageCount();
  std::string resposta;
  if (paginas < 1) {
    SalvarLog("BtnPrintClick", gloArquivoLog, "Contrato sem páginas: nada a imprimir");
    MostraDialogo(this, kCaptionAtencao, "O contrato não pôde ser gerado: não há páginas para imprimir.", {bdOk},
                  idErro, resposta);
    return;
  }
  // The printer is asked for before any file is touched, so cancelling leaves the folder and the
  // print state as they were.
  std::unique_ptr<ImpressoraContrato> impressora = escolherImpressora_(this, paginas);
  if (!impressora) return;

  // Page images of an earlier print must never be printed with this contract.
  QDir().mkpath(diretorioTrabalho_);
  ExcluirImagensContrato(diretorioTrabalho_);
  std::string resultado;
  std::string erro;
  if (GravarImagensContrato(*DocumentoPDF, diretorioTrabalho_, erro)) {
    resultado = ImprimirImagensContrato(diretorioTrabalho_, *impressora);
  } else {
    resultado = erro;
  }
  // Runs after success and failure alike, so the contract's page images don't stay in the work
  // folder.
  ExcluirImagensContrato(diretorioTrabalho_);
  if (resultado == "OK") {
    // Nothing sets this back to 0, so a later print that is cancelled or fails still leaves the
    // result at 1.
    estadoImpressao_ = 1;
    return;
  }
  SalvarLog("BtnPrintClick", gloArquivoLog, "Impressão do contrato falhou: " + resultado);
  MostraDialogo(this, kCaptionAtencao, "Não foi possível imprimir o contrato: " + resultado, {bdOk}, idErro, resposta);
}

// Goes through closeEvent and FormClose to done, the same route as the close box.
void TfrmPDFViewer::SpeedButton1Click() { close(); }

void TfrmPDFViewer::FormClose() { done(estadoImpressao_ == 1 ? QDialog::Accepted : 2); }

// Escape arrives here through QDialog::reject with 0; the argument is dropped so that an unprinted
// contract gives 2, not 0.
void TfrmPDFViewer::done(int /*Resultado*/) { QDialog::done(estadoImpressao_ == 1 ? QDialog::Accepted : 2); }

void TfrmPDFViewer::closeEvent(QCloseEvent* Evento) {
  FormClose();
  Evento->accept();
}

std::unique_ptr<ImpressoraContrato> DialogoImpressaoContrato(QWidget* Pai, int PaginasTotais) {
  auto impressora = std::make_unique<QPrinter>(QPrinter::HighResolution);
  QPrintDialog dialogo(impressora.get(), Pai);
  dialogo.setOption(QAbstractPrintDialog::PrintToFile, false);
  dialogo.setOption(QAbstractPrintDialog::PrintPageRange, true);
  // The lower limit of 1 keeps the range valid for a page count of 0, which becomes 1 to 1.
  dialogo.setMinMax(1, std::max(1, PaginasTotais));
  impressora->setFromTo(1, std::max(1, PaginasTotais));
  if (dialogo.exec() != QDialog::Accepted) return nullptr;
  // Every page prints, whatever range was chosen; the dialog picks the printer.
  impressora->setPrintRange(QPrinter::AllPages);
  // The printer object outlives the dialog, which only borrowed it, and passes to the returned
  // wrapper.
  return std::make_unique<ImpressoraQt>(std::move(impressora));
}

// Document and page must be set before MostrarPagina. The viewer lives on the stack and owns the
// document, so both are freed on return.
int ExibirContratoPDF(QWidget* Pai, std::unique_ptr<pdf::PageRenderer> Documento) {
  TfrmPDFViewer visualizador(Pai);
  visualizador.DocumentoPDF = std::move(Documento);
  visualizador.PaginaAtual = 1;
  visualizador.MostrarPagina();
  visualizador.setWindowState(Qt::WindowMaximized);
  const int resultado = visualizador.exec();
  return resultado == QDialog::Accepted ? 1 : 2;
}
