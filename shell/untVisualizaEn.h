#pragma once
// The page preview form: one page image over the whole screen, with zoom, and, when it is opened
// from the page-organisation form, rotation of that form's current page by 90 degrees left, 180
// degrees or 90 degrees right, written back to the page file (which stays enciphered). At most one
// form exists; it frees itself when it closes.
#include <QWidget>
#include <string>

class QLabel;
class QPushButton;
class QSlider;
class QFrame;
namespace ui {
class ImageView;
}

// What the organisation form offers the preview's rotation: its current page file and a way to
// show the rotated page in its own views.
class OrigemPaginaVisualizacao {
 public:
  virtual ~OrigemPaginaVisualizacao() = default;
  // The current page's file (enciphered on disk); empty when the form has no current page.
  virtual std::string ArquivoPaginaAtual() const = 0;
  // The page file was rewritten rotated; it is plain while this runs (the caller enciphers it
  // right after): load it into the form's main image and into its thumbnail.
  virtual void PaginaGirada(const std::string& ArquivoPlano) = 0;
};

class TfrmVisualizaEn : public QWidget {
  Q_OBJECT
 public:
  // Owner: the form that opens it (the main form or the organisation form); the form is a
  // top-level window that stays on top.
  explicit TfrmVisualizaEn(QWidget* Owner);
  ~TfrmVisualizaEn() override;

  QWidget* pnTop = nullptr;
  QLabel* ImgZaltor = nullptr;
  QFrame* pnGiro = nullptr;
  QPushButton* btnG1 = nullptr;  // "90º Esq.", tag 3
  QPushButton* btnG2 = nullptr;  // "180º", tag 4
  QPushButton* btnG3 = nullptr;  // "90º Dir.", tag 5
  QWidget* pnZoom = nullptr;
  QLabel* lbZoom = nullptr;
  QSlider* tbZoom = nullptr;
  QPushButton* btnOk = nullptr;
  ui::ImageView* ImgPreview = nullptr;

  // The organisation form whose current page the rotation buttons act on (nullptr: none).
  void DefinirOrigem(OrigemPaginaVisualizacao* Origem) { origem_ = Origem; }

  // Event handlers.
  void FormResize();
  void tbZoomChange();
  void ImgPreviewMouseWheel();  // also the wheel-down and mouse-up handlers: the label follows the view
  void BtnG1Click(QPushButton* Sender);
  void btnOkClick();
  void Sair1Click();
  void Image1Click();

 protected:
  void keyPressEvent(QKeyEvent* Evento) override;
  void closeEvent(QCloseEvent* Evento) override;
  void resizeEvent(QResizeEvent* Evento) override;

 private:
  void escreverZoom();
  OrigemPaginaVisualizacao* origem_ = nullptr;
};

// The open form, nullptr while there is none.
inline TfrmVisualizaEn* frmVisualizaEn = nullptr;

// Opens the preview form (creating it when none is open) owned by Owner, coloured like the main
// form, with the page of the enciphered file Arquivo (deciphered for the load, enciphered again
// right after). Rotation is shown only when Origem is given and has a current page. The OK
// button stands 20 pixels from the right edge of the screen. The form is shown, not modal.
// Answers the form, or nullptr when the page could not be loaded (a message was shown).
TfrmVisualizaEn* AbrirVisualizacao(QWidget* Owner, const std::string& Arquivo, OrigemPaginaVisualizacao* Origem);
