#pragma once
// The station configuration: the modal dialog "Configuração do Sistema" (built in code) in which
// the operator chooses the station's role and scanner, the routine that stores the choice in the
// one-row table tab_config_sistema, and "config.bkp" beside the program, from which a lost
// configuration row is restored.
#include <QDialog>
#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTextEdit;
namespace ui {
class TLMDButton;
}

// The four roles of the dialog's radio buttons; Nenhum while none is selected.
enum class PapelEstacao { Nenhum, Isolada, Cliente, ServidorLocal, ServidorFTP };

// The text the connection test leaves in the dialog's memo when the server answers.
inline const std::string kMensagemConexaoOK = "  Conexão OK.";

// When "&OK" may be pressed: a stand-alone or local-server station needs a scanner other than
// item 0 ("Nenhum (Rede)"); a client needs a successful connection test (the memo reads exactly
// kMensagemConexaoOK); an FTP server needs an FTP folder.
bool BotaoOKPermitido(PapelEstacao Papel, int IndiceScanner, const std::string& Mensagem,
                      const std::string& DiretorioFTP);

// The scan server's messages of the connection test.
std::string MensagemServidorProprio(const std::string& Computador);
std::string MensagemServidorIndisponivel(const std::string& Computador);

class TFormConfiguracao : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kLargura = 415;
  static constexpr int kAltura = 400;

  // Builds the dialog (MontaTelaConfiguracao) with every control visible and no role selected;
  // ConfigurarSistema then fits it to the station's current configuration. The dialog keeps its own
  // copy of gloDiretorioFTP, taken now.
  explicit TFormConfiguracao(QWidget* Owner);

  // Fits the dialog to the station's globals (ConfigurarSistema's steps 2 to 4).
  void CarregarConfiguracaoAtual();

  // Shows and hides controls by role, fills an empty computer field with this computer's name,
  // then HabilitarBotaoOK (the click of every role button).
  void AjustarTelaConfiguracao();
  void HabilitarBotaoOK();
  // Tests the scan server Computador; the memo and Resultado get the same message ("True" in
  // Resultado when the server answers).
  void VerificarServidor(const std::string& Computador, std::string& Resultado);
  // "&OK": stores the choice as the role the station had before the dialog asks for.
  void ConfirmarConfiguracao();
  // Stores the dialog's choice in the globals, tab_config_sistema and "config.bkp". A database
  // failure shows its message and ends the program.
  void GravarConfiguracao();

  PapelEstacao PapelSelecionado() const;
  const std::string& DiretorioFTP() const { return diretorioFTP_; }

  QWidget* pnlCabecalho = nullptr;
  QLabel* imgLogo = nullptr;
  QLabel* lblScanner = nullptr;
  QComboBox* cbxScanner = nullptr;
  QRadioButton* rbtStandAlone = nullptr;
  QRadioButton* rbtCliente = nullptr;
  QRadioButton* rbtServidorLocal = nullptr;
  QRadioButton* rbtServidorFTP = nullptr;
  QGroupBox* rgpAtivarServico = nullptr;
  QRadioButton* rbtServicoNao = nullptr;
  QRadioButton* rbtServicoSim = nullptr;
  QLabel* lblComputador = nullptr;
  QLineEdit* edtComputador = nullptr;
  QListWidget* lstComputadores = nullptr;
  ui::TLMDButton* btnVerificarConexao = nullptr;
  QGroupBox* rgpAguardarEnvio = nullptr;
  QRadioButton* rbtAguardarSim = nullptr;
  QRadioButton* rbtAguardarNao = nullptr;
  QTextEdit* mmoMensagem = nullptr;
  ui::TLMDButton* btnOK = nullptr;
  ui::TLMDButton* btnCancelar = nullptr;

 protected:
  // 415 x 400 is the outer size: once the window system has put its frame around the dialog, the
  // inside shrinks by it.
  void showEvent(QShowEvent* evento) override;

 private:
  void VerificarConexaoClick();
  void MostrarMensagem(const std::string& Mensagem, bool Sucesso);

  std::string diretorioFTP_;
};

// Builds and shows the dialog modally over Owner while gloConfigurando is set. Resultado is "mrOk"
// when a configuration was stored, "mrCancel" otherwise (Cancel, the close box, or "Não" to the
// server warning).
void ConfigurarSistema(QWidget* Owner, std::string& Resultado);

// Writes "config.bkp" in the program folder from the current configuration row; a row that cannot
// be read leaves any existing backup as it is.
void SalvarConfigBkp();

// Replays "config.bkp" into tab_config_sistema when the file exists: the table is emptied and the
// backup's statement runs when it is an INSERT INTO tab_config_sistema of literal values (anything
// else is logged and skipped, leaving the table empty). Throws std::runtime_error when the file
// exists but cannot be read.
void RestaurarConfigBkp();

// Name of the backup file in gloDiretorioExe.
inline const std::string kArquivoConfigBkp = "config.bkp";
