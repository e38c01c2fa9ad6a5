#pragma once
// The contract form: one of five carrier contract terms, page by page, with its look-up buttons,
// plan lists, required-field checks and the preview of the filled PDF contract. It closes with
// mrOk (1) once the contract was printed and its script written, or mrCancel (2) from its close
// button.
#include <QDialog>
#include <QLabel>
#include <QMap>
#include <memory>
#include <string>
#include <vector>

#include "contract/preenchimento_contrato.h"
#include "foundation/contrato_atual.h"
#include "foundation/rotinas.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;
class QToolButton;
class QWidget;
namespace ui {
class MaskEdit;
}

inline constexpr int kMrOk = 1;
inline constexpr int kMrCancel = 2;

// One picture of a picture button (D, H or HO look): reports the mouse entering, leaving and
// clicking it.
class ImagemContrato : public QLabel {
  Q_OBJECT
 public:
  explicit ImagemContrato(QWidget* Pai) : QLabel(Pai) {}
 signals:
  void entrou();
  void saiu();
  void clicado();

 protected:
  void enterEvent(QEnterEvent* Evento) override;
  void leaveEvent(QEvent* Evento) override;
  void mouseReleaseEvent(QMouseEvent* Evento) override;
};

class TfrmContratoVexa;

// The form's steps that the look-up, plan-list and contract-script work provides. An empty one
// writes "rotina não instalada" to the log and answers failure.
struct RotinasContratoVexa {
  // A look-up button's click; Botao is its name ("btnConsultarCPF").
  Rotina<void(TfrmContratoVexa& Form, const std::string& Botao)> ConsultarClick{"btnConsultarClick"};
  // Showing the form: the plan refresh and the plan lists.
  Rotina<void(TfrmContratoVexa& Form)> FormShow{"FormShow"};
  // Writes and stores the contract script after a successful print.
  Rotina<void(TfrmContratoVexa& Form)> GerarScriptContrato{"GerarScriptContrato"};
  // Shows the prepared contract in the preview; answers the preview's modal result (1 after a
  // successful print).
  Rotina<int(TfrmContratoVexa& Form, std::unique_ptr<pdf::PageRenderer> Documento)> ExibirContrato{
      "ExibirContrato"};

  // Every step, for the program's wiring check.
  std::vector<const RotinaBase*> Todas() const {
    return {&ConsultarClick, &FormShow, &GerarScriptContrato, &ExibirContrato};
  }
};
RotinasContratoVexa& RotinasContrato();

class TfrmContratoVexa : public QDialog {
  Q_OBJECT

 public:
  // Reads gloTipoContrato (FormCreate).
  explicit TfrmContratoVexa(QWidget* Owner = nullptr);
  ~TfrmContratoVexa() override;

  // Set by the caller after creation, before the form is shown.
  std::string Chave;          // ChaveDados
  std::string DiretorioTemp;  // the work folder, ending in "/"
  bool ConexaoOnline = false;

  // The kind the form was created for, its term and the term's pages.
  int Tipo() const { return tipo_; }
  QTabWidget* Termo(int Tipo) const;
  QTabWidget* TermoVisivel() const { return Termo(tipo_); }
  int PaginaAtiva() const;

  // Controls by name (nullptr when the name is not a control of that sort).
  QWidget* Controle(const QString& Nome) const;
  QLineEdit* Edicao(const QString& Nome) const;  // edits and mask edits
  ui::MaskEdit* Mascara(const QString& Nome) const;
  QCheckBox* Caixa(const QString& Nome) const;
  QComboBox* Lista(const QString& Nome) const;
  QToolButton* Botao(const QString& Nome) const;
  // The value a control gives: an edit's text, a mask edit's text as its mask saves it, a list's
  // chosen text, "X" or "" for a check box.
  QString Texto(const QString& Nome) const;
  // Every control of the visible term in creation order (look-up buttons and captions left
  // out), as the contract PDF is filled from them.
  std::vector<ControleContrato> ControlesTermo() const;
  // Names of a term's controls in creation order (look-up buttons and captions left out).
  std::vector<QString> NomesControles(int Tipo) const;

  QLabel* lblTitulo;
  QWidget* pnlTitulo;
  QWidget* pnlConsulta;
  QWidget* pnlBotoes;
  ImagemContrato* Image1;
  ImagemContrato* Image2;
  ImagemContrato *imgVisualizarD, *imgVisualizarH, *imgVisualizarHO;
  ImagemContrato *imgVoltarD, *imgVoltarH, *imgVoltarHO;
  ImagemContrato *imgAvancarD, *imgAvancarH, *imgAvancarHO;
  ImagemContrato *imgExitH, *imgExitHO;

  // Navigation.
  void imgAvancarHOClick();
  void imgVoltarHOClick();
  void imgExitHOClick();
  void imgVisualizarHOClick();
  // The required fields of the internal-use page, when it is the active page (kind 1 and other
  // pages pass): answers whether they are filled; the first that is not is reported.
  bool VerificarUsoInterno();

  // The wait panel: false while a look-up runs (panel in front, form disabled), true after it.
  void ExibirConsulta(bool Concluida);

  // Control handlers.
  void FormKeyDown(int Tecla);
  void a1Text3Change(ui::MaskEdit* Sender);
  void a2Text3Change(ui::MaskEdit* Sender);
  // The leave check of a CPF or CNPJ edit that has one.
  void CpfCnpjExit(ui::MaskEdit* Sender);
  void CaixaClick(QCheckBox* Sender);
  void taText24Select(QComboBox* Sender);

 protected:
  bool eventFilter(QObject* Objeto, QEvent* Evento) override;
  void showEvent(QShowEvent* Evento) override;
  void keyPressEvent(QKeyEvent* Evento) override;
  void closeEvent(QCloseEvent* Evento) override;

 private:
  void CriarTermo(int Tipo);
  void CriarBotoes();
  void AtualizarBotoes();
  void MostrarMensagem(const std::string& Mensagem, QWidget* Foco);
  void HabilitarGrupo(const QStringList& Nomes, bool Habilitar);
  void CopiarEndereco(QCheckBox* Caixa, const QStringList& Origens, const QStringList& Destinos,
                      const QString& BotaoConsulta);
  bool VerificarPagina(int Tipo, int Pagina);

  int tipo_ = 0;
  QTabWidget* termos_[5] = {};
  QMap<QString, QWidget*> controles_;
  std::vector<QString> ordem_[5];
  int saidasEmCurso_ = 0;
  bool mostrado_ = false;
};

// Creates the contract form for one contract (sets gloTipoContrato and gloArquivoContrato), shows
// it modally over Owner and frees it; answers its modal result.
int ExecutarContratoVexa(QWidget* Owner, int TipoContrato, const std::string& ArquivoContrato,
                         const std::string& Chave, bool ConexaoOnline, const std::string& DiretorioTemp);

// Fills the form's steps: the look-ups, the plan lists, the contract script and the preview
// (TfrmPDFViewer).
void InstalarContratoVexa();
