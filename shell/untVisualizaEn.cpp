/*
 * Shows an enciphered page in a frameless window that stays on top, with zoom and rotation.
 * AbrirVisualizacao is the entry: it loads the page first, then reuses the window in
 * frmVisualizaEn or builds one, and gives it the image and the page's origin. A rotation changes
 * the image on screen and, when the origin names a file, saves it there and enciphers it again.
 * Closing clears frmVisualizaEn, so the next opening builds a new window.
 */
#include "shell/untVisualizaEn.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <cmath>

#include "foundation/companion_library.h"
#include "foundation/companion_zlt02.h"
#include "foundation/ui/companion_images.h"
#include "foundation/untCriptografia.h"
#include "foundation/untDialog.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/imaging/image_file.h"
#include "platform/imaging/rotation.h"
#include "platform/ui/image_view.h"
#include "shell/carregar_pagina_cifrada.h"
#include "workflow/paginas_digitalizadas.h"

namespace {

// Takes the colour from the top-level window containing w, not from w itself; white when there is
// no widget.
QColor corJanela(const QWidget* w) { return w ? w->window()->palette().color(QPalette::Window) : QColor(Qt::white); }

}  // namespace

TfrmVisualizaEn::TfrmVisualizaEn(QWidget* Owner) : QWidget(Owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmVisualizaEn"));
  setWindowTitle(QStringLiteral("Visualização"));
  // Closing also deletes the window, so it must be created with new and pointers to it must be
  // dropped by then; closeEvent does this for frmVisualizaEn.
  setAttribute(Qt::WA_DeleteOnClose);
  QFont fonte(QStringLiteral("MS Sans Serif"));
  fonte.setPointSize(8);
  setFont(fonte);

  // FormCreate: the main form's colour, the pictures of the image library.
  QPalette paleta = palette();
  paleta.setColor(QPalette::Window, corJanela(Owner));
  setPalette(paleta);
  setAutoFillBackground(true);

  pnTop = new QWidget(this);
  pnTop->setObjectName(QStringLiteral("pnTop"));
  pnTop->setAutoFillBackground(true);
  QPalette branco = pnTop->palette();
  branco.setColor(QPalette::Window, Qt::white);
  pnTop->setPalette(branco);

  ImgZaltor = new QLabel(pnTop);
  ImgZaltor->setObjectName(QStringLiteral("ImgZaltor"));
  ImgZaltor->setGeometry(3, 2, 162, 57);
  ImgZaltor->setScaledContents(true);

  QFont verdana(QStringLiteral("Verdana"));
  verdana.setBold(true);
  pnGiro = new QFrame(pnTop);
  pnGiro->setObjectName(QStringLiteral("pnGiro"));
  pnGiro->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pnGiro->setGeometry(170, 2, 336, 59);
  auto* girar = new QLabel(QStringLiteral("Girar.:"), pnGiro);
  girar->setFont(verdana);
  girar->setGeometry(6, 20, 60, 20);
  QFont negrito = font();
  negrito.setBold(true);
  // Each row holds the address of a button member, so the loop can fill btnG1 to btnG3. The tag is
  // what BtnG1Click later reads to choose the rotation.
  const struct {
    QPushButton** botao;
    const char* nome;
    const char* texto;
    int tag;
    const char* glifo;
  } giros[] = {{&btnG1, "btnG1", "90º Esq.", 3, "CLR90ESQ"},
               {&btnG2, "btnG2", "180º", 4, "CLR180GIRAR"},
               {&btnG3, "btnG3", "90º Dir.", 5, "CLR90DIR"}};
  // The buttons land at x = 70, 152 and 234; the last ends at 313, inside the panel's 336.
  int x = 70;
  for (const auto& g : giros) {
    auto* b = new QPushButton(QString::fromUtf8(g.texto), pnGiro);
    b->setObjectName(QString::fromLatin1(g.nome));
    b->setFont(negrito);
    b->setGeometry(x, 15, 79, 30);
    b->setProperty("Tag", g.tag);
    *g.botao = b;
    x += 79 + 3;
    connect(b, &QPushButton::clicked, this, [this, b] { BtnG1Click(b); });
  }

  pnZoom = new QWidget(pnTop);
  pnZoom->setObjectName(QStringLiteral("pnZoom"));
  pnZoom->setGeometry(pnGiro->x() + pnGiro->width() + 6, 2, 179, 58);
  lbZoom = new QLabel(QStringLiteral("Zoom: 100%"), pnZoom);
  lbZoom->setObjectName(QStringLiteral("lbZoom"));
  lbZoom->setFont(verdana);
  lbZoom->setGeometry(8, 4, 165, 18);
  tbZoom = new QSlider(Qt::Horizontal, pnZoom);
  tbZoom->setObjectName(QStringLiteral("tbZoom"));
  tbZoom->setRange(0, 250);
  tbZoom->setPageStep(1);
  tbZoom->setSingleStep(1);
  // The value is set before the signal is connected. In the other order tbZoomChange would run
  // here, while ImgPreview is still null.
  tbZoom->setValue(100);
  tbZoom->setTickPosition(QSlider::NoTicks);
  tbZoom->setGeometry(4, 26, 171, 24);
  connect(tbZoom, &QSlider::valueChanged, this, [this] { tbZoomChange(); });

  btnOk = new QPushButton(QStringLiteral("  Ok "), pnTop);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->resize(75, 26);
  btnOk->setAutoFillBackground(true);
  btnOk->setPalette(branco);
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });

  ImgPreview = new ui::ImageView(this);
  ImgPreview->setObjectName(QStringLiteral("ImgPreview"));
  ImgPreview->setZoom(100);
  // The view can change its zoom by itself, so the label is refreshed after the wheel and after a
  // mouse button is released.
  connect(ImgPreview, &ui::ImageView::wheelZoomed, this, [this] { ImgPreviewMouseWheel(); });
  connect(ImgPreview, &ui::ImageView::mouseReleased, this, [this] { ImgPreviewMouseWheel(); });

  {
    const BibliotecaCompanheira zlt02(kArquivoZlt02);
    AplicarGlifoBotao(btnG1, zlt02, "CLR90ESQ");
    AplicarGlifoBotao(btnG2, zlt02, "CLR180GIRAR");
    AplicarGlifoBotao(btnG3, zlt02, "CLR90DIR");
    AplicarGlifoBotao(btnOk, zlt02, "CLRCONFIRMARENVIO");
    const QImage logo = LerBitmapZlt02(zlt02, "LOGO-ZALTOR2");
    if (!logo.isNull()) ImgZaltor->setPixmap(QPixmap::fromImage(logo));
  }  // the library is freed here

  frmVisualizaEn = this;
}

// Covers destruction without a close, for instance together with the owner. The comparison keeps a
// newer window's registration intact.
TfrmVisualizaEn::~TfrmVisualizaEn() {
  if (frmVisualizaEn == this) frmVisualizaEn = nullptr;
}

void TfrmVisualizaEn::resizeEvent(QResizeEvent* Evento) {
  QWidget::resizeEvent(Evento);
  pnTop->setGeometry(0, 0, width(), 64);
  ImgPreview->setGeometry(0, 64, width(), std::max(height() - 64, 0));
  // The button moves only while unplaced (x = 0) or when its right edge falls outside. With 75
  // pixels of width it sits at 929 in a 1024 window; at 900 its edge, 1004, no longer fits and it
  // moves to 805.
  if (btnOk->x() == 0 || btnOk->x() + btnOk->width() > width()) btnOk->move(std::max(width() - btnOk->width() - 20, 0), 19);
  FormResize();
}

// Besides following a resize, this is called by AbrirVisualizacao, since a reused window may not
// change size and would keep its former background.
void TfrmVisualizaEn::FormResize() {
  const QWidget* dono = parentWidget();
  ImgPreview->setBackground(corJanela(dono ? dono : this));
}

void TfrmVisualizaEn::escreverZoom() {
  // The fraction is cut, not rounded: a zoom of 99.9 reads 99%.
  lbZoom->setText(QStringLiteral("Zoom: ") + QString::number(static_cast<int>(std::trunc(ImgPreview->zoom()))) +
                  QStringLiteral("%"));
}

void TfrmVisualizaEn::tbZoomChange() {
  // The view is set first because escreverZoom reads the zoom back from it, not from the slider.
  ImgPreview->setZoom(tbZoom->value());
  escreverZoom();
}

// Only the label follows the view; the slider keeps its value, which is also the zoom given to the
// next page opened in this window.
void TfrmVisualizaEn::ImgPreviewMouseWheel() { escreverZoom(); }

void TfrmVisualizaEn::BtnG1Click(QPushButton* Sender) {
  if (!Sender) return;
  // The buttons stay disabled until the end so that no second rotation starts while an error
  // dialog is processing events. An early return added in between would leave them disabled.
  for (QPushButton* b : {btnG1, btnG2, btnG3}) b->setEnabled(false);
  const int tag = Sender->property("Tag").toInt();
  const imaging::Rotation giro = tag == 3   ? imaging::Rotation::Left90
                                 : tag == 4 ? imaging::Rotation::Half
                                            : imaging::Rotation::Right90;
  // The choice above turns every tag other than 3 and 4 into a right turn, so this range test is
  // what keeps an unknown tag from rotating the page.
  if (tag >= 3 && tag <= 5 && ImgPreview->hasImage()) {
    const double zoom = ImgPreview->zoom();
    const bool ajustada = ImgPreview->fitted();
    ImgPreview->setImage(imaging::Rotate(ImgPreview->image(), giro));
    // Zoom and fit were read before the image was replaced. A zoom chosen by the user is put back;
    // a fitted view is not forced to its old figure, which belonged to the page's former shape.
    if (!ajustada) ImgPreview->setZoom(zoom);

    // Without an origin or a current file the rotation exists only on screen.
    const std::string arquivo = origem_ ? origem_->ArquivoPaginaAtual() : std::string();
    if (!arquivo.empty()) {
      imaging::SaveSettings ajustes;
      // The resolution is taken from the image so the saved page keeps its physical size: 7874
      // dots per metre correspond to about 200 dpi.
      ajustes.dpi = imaging::DpiFromDotsPerMeter(ImgPreview->image().dotsPerMeterX());
      ajustes.jpegQuality = 90;
      std::string erro;
      if (!imaging::SaveImage(ImgPreview->image(), arquivo, ajustes, &erro)) {
        // The page file keeps its previous (enciphered) content.
        SalvarLog("BtnG1Click", gloArquivoLog, erro);
        std::string resposta;
        MostraDialogo(this, kCaptionAtencao, "Não foi possível gravar a página girada.\r\n" + erro, {bdOk},
                      idInformacao, resposta);
      } else {
        // The origin is told only after a successful save and before CryptFile runs on the same
        // path, so during this call the file is still the plain image.
        origem_->PaginaGirada(arquivo);
        std::string r;
        CryptFile(true, arquivo, gloDiretorioTemp, ChaveDados, r);
        if (r != "True") SalvarLog("BtnG1Click", gloArquivoLog, r);
      }
    }
  }
  for (QPushButton* b : {btnG1, btnG2, btnG3}) b->setEnabled(true);
  // Disabling the clicked button took the focus from it, so the image receives it.
  ImgPreview->setFocus();
}

void TfrmVisualizaEn::btnOkClick() { close(); }
void TfrmVisualizaEn::Sair1Click() { close(); }
void TfrmVisualizaEn::Image1Click() { close(); }

void TfrmVisualizaEn::keyPressEvent(QKeyEvent* Evento) {
  // A plain QWidget, unlike a QDialog, does not close on Esc by itself.
  if (Evento->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(Evento);
}

void TfrmVisualizaEn::closeEvent(QCloseEvent* Evento) {
  // Deletion after a close is deferred, so the pointer is cleared at once; otherwise
  // AbrirVisualizacao could reuse a window about to disappear.
  if (frmVisualizaEn == this) frmVisualizaEn = nullptr;
  QWidget::closeEvent(Evento);
}

TfrmVisualizaEn* AbrirVisualizacao(QWidget* Owner, const std::string& Arquivo, OrigemPaginaVisualizacao* Origem) {
  std::string erro;
  // Loading comes before any change to the window: on failure an open one keeps its current page,
  // and the caller receives nullptr.
  const QImage imagem = CarregarPaginaCifrada(Arquivo, &erro);
  if (imagem.isNull()) {
    SalvarLog("ImagemClick", gloArquivoLog, erro);
    std::string resposta;
    MostraDialogo(Owner, kCaptionAtencao, "Não foi possível abrir a imagem.\r\n" + erro, {bdOk}, idInformacao, resposta);
    return nullptr;
  }
  TfrmVisualizaEn* f = frmVisualizaEn ? frmVisualizaEn : new TfrmVisualizaEn(Owner);
  QPalette paleta = f->palette();
  paleta.setColor(QPalette::Window, corJanela(Owner));
  f->setPalette(paleta);
  f->FormResize();
  f->ImgPreview->setImage(imagem);
  f->ImgPreview->setZoom(f->tbZoom->value());
  f->lbZoom->setText(QStringLiteral("Zoom: ") + QString::number(f->tbZoom->value()) + QStringLiteral("%"));
  // BtnG1Click calls the origin later, so Origem must stay valid for as long as the window can
  // rotate its page.
  f->DefinirOrigem(Origem);
  f->pnGiro->setVisible(Origem && !Origem->ArquivoPaginaAtual().empty());
  const QScreen* tela = Owner && Owner->screen() ? Owner->screen() : QGuiApplication::primaryScreen();
  // The owner's screen is preferred so the page opens on the same monitor; 1024 x 768 serves only
  // when no screen is known.
  const QRect area = tela ? tela->geometry() : QRect(0, 0, 1024, 768);
  f->setGeometry(area);
  // Placed explicitly because resizeEvent leaves a button that still fits where it was. On a 1920
  // screen it goes to 1920 - 75 - 20 = 1825.
  f->btnOk->move(area.width() - f->btnOk->width() - 20, 19);
  f->showMaximized();
  f->raise();
  return f;
}
