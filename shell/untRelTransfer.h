#pragma once
// The transfer report's filter window: status, operation, user, CPF, CNPJ, access number and
// capture dates; it previews or prints the report of the packages that match, or exports them
// to a spreadsheet.
#include <QDialog>
#include <QTimer>
#include <functional>
#include <string>

#include "shell/rel_transfer_dados.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
namespace ui {
class MaskEdit;
}
class TLMDButton;

class TfrmRelTransfer : public QDialog {
 public:
  static constexpr int kLargura = 519;
  static constexpr int kAltura = 297;

  explicit TfrmRelTransfer(QWidget* owner = nullptr);

  void FormCreate();
  void FormShow();
  void edtCPFExit();
  void edtCNPJExit();
  void edtAcessoExit();
  void edtDataIniExit();
  void edtDataFimExit();
  void btnLimparFiltroClick();
  void btnSairClick();
  void btnVisualizarClick();
  void btnExportarClick();
  void TimerTimer();

  // The filter as typed.
  FiltroRelTransfer Filtro() const;

  QWidget* Panel1 = nullptr;
  QLabel* Image2 = nullptr;
  QGroupBox* gpbFiltro = nullptr;
  QLabel* lblStatus = nullptr;
  QComboBox* cbxStatus = nullptr;
  QLabel* Label1 = nullptr;
  QComboBox* cbxOperacao = nullptr;
  QLabel* lblUsuario = nullptr;
  QLineEdit* edtUsuario = nullptr;
  QLabel* lblCPF = nullptr;
  ui::MaskEdit* edtCPF = nullptr;
  QLabel* lblCNPJ = nullptr;
  ui::MaskEdit* edtCNPJ = nullptr;
  QLabel* lblAcesso = nullptr;
  ui::MaskEdit* edtAcesso = nullptr;
  QLabel* lblDataInicial = nullptr;
  ui::MaskEdit* edtDataIni = nullptr;
  QLabel* lblDataFinal = nullptr;
  ui::MaskEdit* edtDataFim = nullptr;
  QPushButton* btnVisualizar = nullptr;
  QPushButton* btnExportar = nullptr;
  QPushButton* btnLimparFiltro = nullptr;
  QPushButton* btnSair = nullptr;
  QTimer Timer;
  // Errors the report collected while it ran, shown once by TimerTimer.
  std::string errosRelatorio;

 protected:
  void showEvent(QShowEvent* evento) override;

 private:
  void Focar(CampoRelTransfer campo);
  void Avisar(const std::string& mensagem);
  bool exportando_ = false;
};

// Creates the window, shows it modally and frees it: the main form's "&Relatório de Envios".
void AbrirRelTransfer(QWidget* owner);

// Shows the preview of the report of these rows (the report module sets it); while empty the
// preview logs and answers false.
inline std::function<bool(QWidget* owner, const DadosRelTransfer& dados, std::string& erros)> gloVisualizarRelTransfer;
