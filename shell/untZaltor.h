#pragma once
// The main form: the frame of the wizard. A header with two logos, an instruction strip, the
// screen area where the wizard builds the current screen, an information strip and a row of
// buttons, plus the tray icon, the FTP server, the timer pool and the tray menu. The form stays
// hidden from its creation until an operator logs in.
//
// Other parts of the system reach its components by their index in the component list (0 to 24),
// in this order:
//   0 pnlCabecalho, 1 imgCliente, 2 imgZaltor, 3 pnlInformacoes, 4 pnlInformacoesAdd,
//   5 pnlStatusConexao, 6 pnlLink, 7 pnlUsuario, 8 pnlInstrucoes, 9 lblInstrucoesCaption,
//   10 edtInstrucoesConteudo, 11 btnAvancar, 12 btnSair, 13 btnVoltar, 14 btnConfigurarSistema,
//   15 sbxCentral, 16 btnRelatorio, 17 pnlMontandoTela, 18 lblMontandoTela, 19 TrayIcon,
//   20 ftpServer, 21 tmrZaltor, 22 PopupMenu, 23 AbriroZaltor1, 24 Sair1
#include <QMainWindow>
#include <array>
#include <functional>

#include "platform/ui/icone_bandeja.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QScrollArea;
class QTextEdit;
namespace ui {
class TLMDButton;
class TPainel;
}  // namespace ui
class TTelaAssistente;

// What the main form runs on its close and on its hide, and how it learns whether the desktop has
// a tray, given by whoever makes the form (the program: the close path and the hide handler of
// shell/bandeja.h, and the desktop's answer).
struct LigacoesFormulario {
  // Runs on every close (the close box, "&Sair") instead of closing; empty: the form closes like
  // any window.
  std::function<void()> AoFechar;
  // Runs on every hide that is not a minimise; empty: nothing runs.
  std::function<void()> AoOcultar;
  // Whether the desktop has a tray (asked by the tray icon).
  std::function<bool()> TemBandeja = ui::BandejaNoDesktop;
};

class TfrmZaltorQZ : public QMainWindow {
 public:
  static constexpr int kComponentCount = 25;
  static constexpr int kLarguraCliente = 672;
  static constexpr int kAlturaCliente = 502;

  // Reinicializar initialises the station again when the first screen finds the connection
  // changed; empty: Inicializar. Ligacoes: what its close and its hide run, and the desktop's tray.
  explicit TfrmZaltorQZ(QWidget* parent = nullptr, std::function<void()> Reinicializar = {},
                        LigacoesFormulario Ligacoes = {});
  ~TfrmZaltorQZ() override;

  // Component i of the list above; nullptr outside 0 to 24.
  QObject* Components(int indice) const;
  int ComponentCount() const { return kComponentCount; }

  // Kiosk layout of a scanner appliance: "&Fechar" disabled, no border, the whole work area of the
  // screen, no header.
  void AplicarLayoutQuiosque();

  // A second start of the program asked this one to come forward.
  void AtivacaoSolicitada();

  // The wizard's screen on this form (also gloVisaoAssistente while the form lives).
  TTelaAssistente* Assistente() const { return assistente_; }

  // "&Relatório de Envios": the transfer report's window, modally (gloAbrirRelatorioEnvios).
  void btnRelatorioClick();

  QFrame* pnlCabecalho = nullptr;
  QLabel* imgCliente = nullptr;
  QLabel* imgZaltor = nullptr;
  QFrame* pnlInformacoes = nullptr;
  ui::TPainel* pnlInformacoesAdd = nullptr;
  ui::TPainel* pnlStatusConexao = nullptr;
  ui::TPainel* pnlLink = nullptr;
  ui::TPainel* pnlUsuario = nullptr;
  QFrame* pnlInstrucoes = nullptr;
  QLabel* lblInstrucoesCaption = nullptr;
  QTextEdit* edtInstrucoesConteudo = nullptr;
  ui::TLMDButton* btnAvancar = nullptr;
  ui::TLMDButton* btnSair = nullptr;
  ui::TLMDButton* btnVoltar = nullptr;
  ui::TLMDButton* btnConfigurarSistema = nullptr;
  QScrollArea* sbxCentral = nullptr;
  ui::TLMDButton* btnRelatorio = nullptr;
  QFrame* pnlMontandoTela = nullptr;
  QLabel* lblMontandoTela = nullptr;
  // The tray icon (inactive until the end of the initialisation). The FTP server and the timer
  // pool live in their own modules (shell/servidor_ftp.h, shell/pool_timers.h); here they are
  // named placeholders that keep their places in the list.
  ui::TIconeBandeja* TrayIcon = nullptr;
  QObject* ftpServer = nullptr;
  QObject* tmrZaltor = nullptr;
  QMenu* PopupMenu = nullptr;
  QAction* AbriroZaltor1 = nullptr;
  QAction* Sair1 = nullptr;

 protected:
  // Every close runs the close path and every hide that is not a minimise the hide handler, those
  // the form was given. Restoring the minimised form of a station without a tray asks for the
  // login.
  void closeEvent(QCloseEvent* Evento) override;
  void hideEvent(QHideEvent* Evento) override;
  void changeEvent(QEvent* Evento) override;
  // FormShow: Avançar takes the focus when it can.
  void showEvent(QShowEvent* Evento) override;

 private:
  // The constructor's steps, in the order the parts are created (it is the focus order).
  void criarCabecalho(QWidget* Cliente);
  void criarInformacoes(QWidget* Cliente);
  void criarInstrucoes(QWidget* Cliente);
  void criarBotoes(QWidget* Cliente);
  void criarAreaCentral(QWidget* Cliente);
  void criarMontandoTela(QWidget* Cliente);
  void criarBandejaEMenu();

  std::array<QObject*, kComponentCount> componentes_{};
  LigacoesFormulario ligacoes_;
  TTelaAssistente* assistente_ = nullptr;
  int trocandoMoldura_ = 0;
};

// The application's main form, once created.
inline TfrmZaltorQZ* frmZaltorQZ = nullptr;

// Opens the transfer report's window modally over owner; set where the program is put together.
// While empty, the report button logs and shows that the report is not available.
inline std::function<void(QWidget* owner)> gloAbrirRelatorioEnvios;
