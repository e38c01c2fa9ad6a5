#pragma once
// The contract preview: pages the filled contract, zooms it and prints it. Only a successful
// print closes it with mrOk (1); otherwise it closes with mrCancel (2).
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "contract/impressao_contrato.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QStatusBar;
class QToolButton;

namespace pdf {
class PageRenderer;
}

// Asks for the printer and the page range (pages 1 to PaginasTotais); nullptr when cancelled.
using EscolherImpressora = std::function<std::unique_ptr<ImpressoraContrato>(QWidget* Pai, int PaginasTotais)>;

// The print dialog of the preview: the station's printers, pages 1 to PaginasTotais, printing to
// a file disabled.
std::unique_ptr<ImpressoraContrato> DialogoImpressaoContrato(QWidget* Pai, int PaginasTotais);

class TfrmPDFViewer : public QDialog {
  Q_OBJECT

 public:
  // Escolha asks for the printer when a print starts (the print dialog in the program).
  explicit TfrmPDFViewer(QWidget* Pai = nullptr, EscolherImpressora Escolha = DialogoImpressaoContrato);
  ~TfrmPDFViewer() override;

  // The document shown; owned by the viewer, replaced on each preview.
  std::unique_ptr<pdf::PageRenderer> DocumentoPDF;
  // The page shown, from 1.
  int PaginaAtual = 1;

  void MostrarPagina();
  void BtnPriorPageClick();
  void BtnNextPageClick();
  void BtnZoomInClick();
  void BtnZoomOutClick();
  void edZoomChange();
  void edZoomExit();
  void BtnPrintClick();
  void SpeedButton1Click();

  // 0 until a print ended well, then 1.
  int EstadoImpressao() const { return estadoImpressao_; }
  const QString& DiretorioTrabalho() const { return diretorioTrabalho_; }

  QToolButton* BtnPrint;
  QToolButton* BtnPriorPage;
  QToolButton* BtnNextPage;
  QToolButton* BtnZoomIn;
  QLineEdit* edZoom;
  QToolButton* BtnZoomOut;
  QToolButton* SpeedButton1;
  QStatusBar* SbPageNo;
  QScrollArea* PreviewScrollBox;
  QLabel* imgPreview;

 public slots:
  // Every way out (close box, Escape, "Sair") ends with the print state's result.
  void done(int Resultado) override;

 protected:
  void closeEvent(QCloseEvent* Evento) override;
  bool eventFilter(QObject* Objeto, QEvent* Evento) override;

 private:
  void FormClose();
  QString diretorioTrabalho_;
  int estadoImpressao_ = 0;
  EscolherImpressora escolherImpressora_;
};


// Shows a prepared contract document in a new preview, modally, and answers the preview's modal
// result: 1 (mrOk) after a successful print, else 2 (mrCancel).
int ExibirContratoPDF(QWidget* Pai, std::unique_ptr<pdf::PageRenderer> Documento);
