/*
 * Builds the wizard's window once, in the constructor, and afterwards only reacts to events. The
 * creation steps fill the public widget pointers, which are then copied into the index list that
 * outside code reads; only after that are the wizard's screen and the button handlers attached,
 * since they work on finished widgets. Close and hide are handed to the callbacks in ligacoes_
 * when these are set. Login state comes from the shared gloLogado, which decides whether a
 * restored or activated window may stay open.
 */
#include "shell/untZaltor.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>
#include <utility>

#include "foundation/rotinas.h"
#include "foundation/untCriptografia.h"
#include "foundation/untDialog.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/ui/icone_bandeja.h"
#include "platform/ui/panel.h"
#include "shell/autenticacao.h"
#include "shell/bandeja.h"
#include "shell/botoes_assistente.h"
#include "shell/controles_codigo.h"
#include "shell/globais.h"
#include "shell/tela_assistente.h"
#include "workflow/operador.h"

namespace {

// The parent owns the panel. Its background is filled so that it covers what lies beneath it,
// which the waiting panel over the scroll box depends on.
QFrame* novoPainel(QWidget* pai, const char* nome) {
  auto* painel = new QFrame(pai);
  painel->setObjectName(QString::fromLatin1(nome));
  painel->setFrameShape(QFrame::NoFrame);
  painel->setAutoFillBackground(true);
  return painel;
}

// Bold, left-aligned text is the common look of the information strip; a caller that needs
// something else, as pnlLink does, changes it afterwards.
ui::TPainel* novoPainelTexto(QWidget* pai, const char* nome, const QString& texto) {
  auto* painel = new ui::TPainel(pai);
  painel->setObjectName(QString::fromLatin1(nome));
  painel->setText(texto);
  painel->setAutoFillBackground(true);
  QFont fonte = painel->font();
  fonte.setBold(true);
  painel->setFont(fonte);
  painel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return painel;
}

ui::TLMDButton* novoBotao(QWidget* pai, const char* nome, const QString& texto, const QRect& geometria) {
  auto* botao = new ui::TLMDButton(pai);
  botao->setObjectName(QString::fromLatin1(nome));
  botao->setText(texto);
  botao->setGeometry(geometria);
  return botao;
}

// A bare named QObject with no behaviour, used to fill a position in the component list so that
// the indexes after it do not shift.
QObject* novoMarcador(QObject* pai, const char* nome) {
  auto* marcador = new QObject(pai);
  marcador->setObjectName(QString::fromLatin1(nome));
  return marcador;
}

// With pixels at 0 the font keeps its default size; a negative value is treated the same way.
QFont verdanaNegrito(int pixels = 0) {
  QFont fonte(QStringLiteral("Verdana"));
  if (pixels > 0) fonte.setPixelSize(pixels);
  fonte.setBold(true);
  return fonte;
}

// Works on a copy of the widget's own palette, so the other colours stay as they were. Without a
// colour group, setColor changes the active, inactive and disabled states together.
void pintarTexto(QWidget* alvo, const QColor& cor) {
  QPalette paleta = alvo->palette();
  paleta.setColor(QPalette::WindowText, cor);
  alvo->setPalette(paleta);
}

}  // namespace

// CustomizeWindowHint turns off the default title-bar hints, so just the listed ones apply and
// there is no maximise button. Ligacoes is moved into the member before the body runs, because
// criarBandejaEMenu reads ligacoes_.TemBandeja.
TfrmZaltorQZ::TfrmZaltorQZ(QWidget* parent, std::function<void()> Reinicializar, LigacoesFormulario Ligacoes)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      ligacoes_(std::move(Ligacoes)) {
  setObjectName(QStringLiteral("frmZaltorQZ"));
  setWindowTitle(QStringLiteral("Zaltor QZ v1.0"));
  QFont fonte(QStringLiteral("Tahoma"));
  fonte.setPixelSize(11);
  setFont(fonte);

  auto* cliente = new QWidget(this);
  cliente->setObjectName(QStringLiteral("cliente"));
  cliente->setAutoFillBackground(true);
  setCentralWidget(cliente);
  // A single border: the size is the design's, the operator cannot drag it.
  setFixedSize(kLarguraCliente, kAlturaCliente);

  // Design places; the layout pass moves and sizes everything to the window's size.
  criarCabecalho(cliente);
  criarInformacoes(cliente);
  criarInstrucoes(cliente);
  criarBotoes(cliente);
  criarAreaCentral(cliente);
  btnRelatorio = novoBotao(cliente, "btnRelatorio", QStringLiteral("&Relatório de Envios"), QRect(230, 476, 145, 25));
  // Must follow criarAreaCentral: it copies the scroll box's geometry, and being the later sibling
  // is what stacks the panel above the box.
  criarMontandoTela(cliente);
  criarBandejaEMenu();

  // Filled only after the creation steps, because the array copies pointer values and an earlier
  // copy would hold nullptr. The order is the public index contract: a new component in the middle
  // would shift the later ones for callers that use numbers.
  componentes_ = {pnlCabecalho,
                  imgCliente,
                  imgZaltor,
                  pnlInformacoes,
                  pnlInformacoesAdd,
                  pnlStatusConexao,
                  pnlLink,
                  pnlUsuario,
                  pnlInstrucoes,
                  lblInstrucoesCaption,
                  edtInstrucoesConteudo,
                  btnAvancar,
                  btnSair,
                  btnVoltar,
                  btnConfigurarSistema,
                  sbxCentral,
                  btnRelatorio,
                  pnlMontandoTela,
                  lblMontandoTela,
                  TrayIcon,
                  ftpServer,
                  tmrZaltor,
                  PopupMenu,
                  AbriroZaltor1,
                  Sair1};

  // The wizard's screen and the handlers of the buttons and strips.
  assistente_ = new TTelaAssistente(this, std::move(Reinicializar));
  // Runs after assistente_ is set, so Assistente() already answers the screen when the handlers
  // are attached.
  LigarBotoesAssistente(this);

  // Centres the window in the work area. For an area of 1920 x 1040 at the origin the centres are
  // (959, 519) and (335, 250), so the window moves to (624, 269). Without a primary screen the
  // placement is left to the window system.
  if (const QScreen* tela = QGuiApplication::primaryScreen()) {
    move(tela->availableGeometry().center() - rect().center());
  }
  connect(btnRelatorio, &QPushButton::clicked, this, [this] { btnRelatorioClick(); });
  connect(btnSair, &QPushButton::clicked, this, [] { btnSairClick(); });
}

// The two logos share the header's width exactly: 463 + 199 = 662. Scaled contents stretch each
// image to its label, whatever the image's own size.
void TfrmZaltorQZ::criarCabecalho(QWidget* Cliente) {
  pnlCabecalho = novoPainel(Cliente, "pnlCabecalho");
  pnlCabecalho->setGeometry(5, 5, 662, 65);
  imgCliente = new QLabel(pnlCabecalho);
  imgCliente->setObjectName(QStringLiteral("imgCliente"));
  imgCliente->setGeometry(0, 0, 463, 65);
  imgCliente->setScaledContents(true);
  imgZaltor = new QLabel(pnlCabecalho);
  imgZaltor->setObjectName(QStringLiteral("imgZaltor"));
  imgZaltor->setGeometry(463, 0, 199, 65);
  imgZaltor->setScaledContents(true);
}

// The status line on top; below it the connection state left, the link right, the user in what
// is left between.
void TfrmZaltorQZ::criarInformacoes(QWidget* Cliente) {
  pnlInformacoes = novoPainel(Cliente, "pnlInformacoes");
  pnlInformacoes->setGeometry(5, 432, 662, 40);
  pnlInformacoesAdd = novoPainelTexto(pnlInformacoes, "pnlInformacoesAdd", QString());
  // The creation order here follows the component list (state, link, user), while the row below
  // places the user between the other two. Reordering the creation to match the screen would
  // change the focus order.
  pnlStatusConexao = novoPainelTexto(pnlInformacoes, "pnlStatusConexao", QString());
  pnlStatusConexao->setCursor(Qt::PointingHandCursor);
  pintarTexto(pnlStatusConexao, QColor(0x80, 0, 0));
  pnlLink = novoPainelTexto(pnlInformacoes, "pnlLink", QString());
  pnlLink->setCursor(Qt::PointingHandCursor);
  pnlLink->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont sublinhado = pnlLink->font();
  sublinhado.setUnderline(true);
  pnlLink->setFont(sublinhado);
  pintarTexto(pnlLink, QColor(0, 0, 0xFF));
  pnlUsuario = novoPainelTexto(pnlInformacoes, "pnlUsuario", QStringLiteral("  Usuário: "));
  auto* colunas = new QVBoxLayout(pnlInformacoes);
  colunas->setContentsMargins(0, 0, 0, 0);
  colunas->setSpacing(0);
  colunas->addWidget(pnlInformacoesAdd);
  auto* linha = new QHBoxLayout;
  linha->setSpacing(0);
  linha->addWidget(pnlStatusConexao);
  // Stretch 1 on the user panel alone gives it the width that the state and the link do not need.
  linha->addWidget(pnlUsuario, 1);
  linha->addWidget(pnlLink);
  colunas->addLayout(linha);
}

void TfrmZaltorQZ::criarInstrucoes(QWidget* Cliente) {
  pnlInstrucoes = novoPainel(Cliente, "pnlInstrucoes");
  pnlInstrucoes->setGeometry(5, 75, 662, 55);
  lblInstrucoesCaption = new QLabel(QStringLiteral("Instruções:"), pnlInstrucoes);
  lblInstrucoesCaption->setObjectName(QStringLiteral("lblInstrucoesCaption"));
  lblInstrucoesCaption->setFont(verdanaNegrito());
  lblInstrucoesCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The label must take its final size here, because the text box's position and width are
  // computed from it below.
  lblInstrucoesCaption->adjustSize();
  lblInstrucoesCaption->move(7, 7);
  edtInstrucoesConteudo = new QTextEdit(pnlInstrucoes);
  edtInstrucoesConteudo->setObjectName(QStringLiteral("edtInstrucoesConteudo"));
  edtInstrucoesConteudo->setReadOnly(true);
  // Focus by click only keeps this read-only box out of the Tab sequence, while its text can still
  // be selected with the mouse.
  edtInstrucoesConteudo->setFocusPolicy(Qt::ClickFocus);
  edtInstrucoesConteudo->setFrameShape(QFrame::NoFrame);
  edtInstrucoesConteudo->setFont(verdanaNegrito());
  edtInstrucoesConteudo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Leaves 7 pixels before the label, between label and text, and at the right edge. With a label
  // 90 wide the box starts at 104 and is 551 wide, ending at 655 of 662.
  const int esquerda = lblInstrucoesCaption->x() + lblInstrucoesCaption->width() + 7;
  edtInstrucoesConteudo->setGeometry(esquerda, 7, 662 - lblInstrucoesCaption->width() - 21, 41);
}

// The bottom row keeps gaps of 5 pixels: 5 to 85, 90 to 225, then the report button from 230 to
// 375 on the left; 482 to 572 and 577 to 667 on the right. Widening one button means moving its
// neighbours.
void TfrmZaltorQZ::criarBotoes(QWidget* Cliente) {
  btnAvancar = novoBotao(Cliente, "btnAvancar", QStringLiteral("&Avançar"), QRect(577, 476, 90, 25));
  btnAvancar->setLayoutDirection(Qt::RightToLeft);  // the text stands left of the glyph
  btnSair = novoBotao(Cliente, "btnSair", QStringLiteral("&Fechar"), QRect(5, 476, 80, 25));
  btnVoltar = novoBotao(Cliente, "btnVoltar", QStringLiteral("&Voltar"), QRect(482, 476, 90, 25));
  btnVoltar->setEnabled(false);
  btnConfigurarSistema =
      novoBotao(Cliente, "btnConfigurarSistema", QStringLiteral("&Configurar Sistema"), QRect(90, 476, 135, 25));
}

// The scroll box that holds the wizard's screen.
void TfrmZaltorQZ::criarAreaCentral(QWidget* Cliente) {
  sbxCentral = new QScrollArea(Cliente);
  sbxCentral->setObjectName(QStringLiteral("sbxCentral"));
  sbxCentral->setGeometry(5, 135, 662, 292);
  sbxCentral->setFrameShape(QFrame::NoFrame);
  // The inner widget follows the size of the scroll box's viewport, and scroll bars appear only
  // when its minimum size no longer fits. setWidget below passes its ownership to the scroll box.
  sbxCentral->setWidgetResizable(true);
  auto* tela = new QWidget;
  tela->setObjectName(QStringLiteral("sbxCentralTela"));
  sbxCentral->setWidget(tela);
}

// The "Montando Tela" panel over the scroll box, hidden until a screen is being built.
void TfrmZaltorQZ::criarMontandoTela(QWidget* Cliente) {
  pnlMontandoTela = novoPainel(Cliente, "pnlMontandoTela");
  pnlMontandoTela->setGeometry(sbxCentral->geometry());
  // An explicit hide is needed: a child that was not hidden would appear together with the window.
  pnlMontandoTela->hide();
  lblMontandoTela = new QLabel(QStringLiteral("Montando Tela. Favor aguardar..."), pnlMontandoTela);
  lblMontandoTela->setObjectName(QStringLiteral("lblMontandoTela"));
  lblMontandoTela->setAlignment(Qt::AlignCenter);
  lblMontandoTela->setWordWrap(true);
  QFont grande(QStringLiteral("Verdana"));
  grande.setPixelSize(16);
  lblMontandoTela->setFont(grande);
  auto* preencher = new QVBoxLayout(pnlMontandoTela);
  preencher->setContentsMargins(0, 0, 0, 0);
  preencher->addWidget(lblMontandoTela);
}

// The tray icon, the markers of the FTP server and the station timer, and the tray's menu.
void TfrmZaltorQZ::criarBandejaEMenu() {
  TrayIcon = new ui::TIconeBandeja(this, ligacoes_.TemBandeja);
  TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
  // TrayIconClick takes no argument, so the button is reported first through TrayIconMouseDown;
  // swapping the two calls would separate the click from its button. A button that is neither left
  // nor right counts as the middle one.
  TrayIcon->AoClicar = [](ui::BotaoIcone botao) {
    TrayIconMouseDown(botao == ui::BotaoIcone::Esquerdo  ? BotaoBandeja::Esquerdo
                      : botao == ui::BotaoIcone::Direito ? BotaoBandeja::Direito
                                                         : BotaoBandeja::Meio);
    TrayIconClick();
  };
  ftpServer = novoMarcador(this, "ftpServer");
  tmrZaltor = novoMarcador(this, "tmrZaltor");
  PopupMenu = new QMenu(this);
  PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
  AbriroZaltor1 = PopupMenu->addAction(QStringLiteral("&Abrir o Zaltor"));
  AbriroZaltor1->setObjectName(QStringLiteral("AbriroZaltor1"));
  Sair1 = PopupMenu->addAction(QStringLiteral("&Sair"));
  Sair1->setObjectName(QStringLiteral("Sair1"));
  Sair1->setToolTip(QStringLiteral("Sair do Zaltor"));
  connect(Sair1, &QAction::triggered, this, [] { Sair1Click(); });
}

void TfrmZaltorQZ::closeEvent(QCloseEvent* Evento) {
  // The close path decides what a close does (the program's ends the program).
  if (ligacoes_.AoFechar) {
    // Ignoring the event keeps Qt from closing the window, so what happens next is left wholly to
    // the callback. Nothing of the form is used after it returns.
    Evento->ignore();
    ligacoes_.AoFechar();
    return;
  }
  QMainWindow::closeEvent(Evento);
}

void TfrmZaltorQZ::hideEvent(QHideEvent* Evento) {
  QMainWindow::hideEvent(Evento);
  // Three kinds of hide do not count: those made by the window system, those of a minimised
  // window, and the one caused by swapping the window flags in AplicarLayoutQuiosque.
  if (Evento->spontaneous() || isMinimized() || trocandoMoldura_ > 0) return;
  if (ligacoes_.AoOcultar) ligacoes_.AoOcultar();
}

void TfrmZaltorQZ::showEvent(QShowEvent* Evento) {
  QMainWindow::showEvent(Evento);
  // isVisibleTo(this) asks whether the button would be visible with the form shown, so the answer
  // depends on the button and the parents between, not on the form's own state.
  if (btnAvancar->isEnabled() && btnAvancar->isVisibleTo(this)) btnAvancar->setFocus();
}

void TfrmZaltorQZ::changeEvent(QEvent* Evento) {
  QMainWindow::changeEvent(Evento);
  if (Evento->type() != QEvent::WindowStateChange) return;
  const auto* mudanca = static_cast<QWindowStateChangeEvent*>(Evento);
  // True only for the step out of the minimised state; maximising or activating the window does
  // not pass.
  const bool restaurada = (mudanca->oldState() & Qt::WindowMinimized) && !isMinimized();
  if (restaurada && !VivendoNaBandeja() && !gloLogado) {
    CliqueEsquerdoBandeja();
    // gloLogado is read again because the call above may have logged an operator in. If not, the
    // window goes back to minimised; that change has a normal old state, so it does not ask for
    // the login again.
    if (!gloLogado) showMinimized();
  }
}

void TfrmZaltorQZ::btnRelatorioClick() {
  // Calling an empty std::function throws, so the missing report is caught here first. The
  // dialog's answer in r is not used, as OK is its only button.
  if (!gloAbrirRelatorioEnvios) {
    SalvarLog("Relatorio", gloArquivoLog, "Relatório de envios não instalado.");
    std::string r;
    MostraDialogo(this, kCaptionAtencao, "Relatório de envios indisponível.", {bdOk}, idErro, r);
    return;
  }
  gloAbrirRelatorioEnvios(this);
}

TfrmZaltorQZ::~TfrmZaltorQZ() {
  // Clears the global only when it points to this very form, so destroying a second instance
  // leaves the registered one in place.
  if (frmZaltorQZ == this) frmZaltorQZ = nullptr;
}

QObject* TfrmZaltorQZ::Components(int indice) const {
  if (indice < 0 || indice >= kComponentCount) return nullptr;
  return componentes_[static_cast<std::size_t>(indice)];
}

void TfrmZaltorQZ::AplicarLayoutQuiosque() {
  btnSair->setEnabled(false);
  // Remembered before the flags change, since afterwards isVisible() would answer false and the
  // window would stay hidden.
  const bool visivel = isVisible();
  // Title-bar hints would cancel the frameless one. The hide that comes with new flags is no
  // logout.
  ++trocandoMoldura_;
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  --trocandoMoldura_;
  if (const QScreen* tela = QGuiApplication::primaryScreen()) {
    const QRect area = tela->availableGeometry();
    // Replaces the fixed size set in the constructor; with the old minimum and maximum still in
    // force the window could not grow to the work area.
    setFixedSize(area.size());
    move(area.topLeft());
  }
  pnlCabecalho->hide();
  // Changing the window flags hides a shown window.
  if (visivel) show();
}

void TfrmZaltorQZ::AtivacaoSolicitada() {
  // The start-up asks for the login itself at its end; a later start meanwhile changes nothing.
  if (gloInicializando) {
    if (!gloArquivoLog.empty())
      SalvarLog("Inicialização", gloArquivoLog, "Pedido de ativação ignorado durante a inicialização.");
    return;
  }
  // Asks for the login when nobody is logged in and shows the window, restored and in front.
  CliqueEsquerdoBandeja();
  // A login that was cancelled leaves gloLogado false, and then the window is not brought forward.
  if (gloLogado) MostrarFormularioPrincipal();
}
