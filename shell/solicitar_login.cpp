/*
 * Shows a frameless, fixed-size login window that stays on top, and hands the result back to the
 * caller as text. The constructor builds everything in code: a picture label over the whole
 * window, then two edits and two buttons at fixed coordinates. SolicitarLogin runs that window
 * modally and reads the edits only after it was closed with OK.
 */
#include "shell/solicitar_login.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <memory>

#include "foundation/companion_library.h"
#include "foundation/companion_zlt02.h"
#include "foundation/ui/companion_images.h"
#include "foundation/untFuncoesWindows.h"
#include "platform/ui/progresso.h"
#include "shell/controles_codigo.h"
#include "workflow/operador.h"
#include "workflow/untZaltorFuncoes.h"

namespace {
constexpr int kEsquerdaEdits = 56;
constexpr int kLarguraEdits = 168;
constexpr int kTopoUsuario = 95;
constexpr int kTopoSenha = 133;
constexpr int kTopoBotoes = 165;
}  // namespace

TFormLogin::TFormLogin(QWidget* MainForm, const std::string& Caption)
    : QDialog(MainForm, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmLogin"));
  setWindowTitle(TextoQt(Caption));
  setWindowState(Qt::WindowNoState);
  setFixedSize(kLargura, kAltura);
  // Without a main form the window keeps its default palette.
  if (MainForm != nullptr) {
    QPalette paleta = palette();
    paleta.setColor(QPalette::Window, MainForm->palette().color(QPalette::Window));
    setPalette(paleta);
  }
  setAutoFillBackground(true);

  // The pictures are copied into the window, so the library is freed once the window is built.
  const BibliotecaCompanheira zlt02(kArquivoZlt02);
  const QIcon icone = LerIconeZlt02(zlt02, "login");
  // A picture or icon that cannot be read is skipped; the dialog still opens and works without it.
  if (!icone.isNull()) setWindowIcon(icone);
  auto* fundo = new QLabel(this);
  fundo->setObjectName(QStringLiteral("imgFundo"));
  fundo->setGeometry(0, 0, kLargura, kAltura);
  fundo->setScaledContents(true);
  const QImage imagemFundo = LerBitmapZlt02(zlt02, "login-fundo");
  if (!imagemFundo.isNull()) fundo->setPixmap(QPixmap::fromImage(imagemFundo));

  // The static_cast checks nothing at run time, so the kind passed here must match the class of
  // the member that receives it.
  usuario_ = static_cast<ui::TLabeledEdit*>(CriarControle(this, tcEditRotulado, "Usuário", "", kEsquerdaEdits,
                                                          kTopoUsuario, kLarguraEdits, false, false, false, false));
  senha_ = static_cast<ui::TLabeledEdit*>(CriarControle(this, tcEditRotulado, "Senha", "", kEsquerdaEdits, kTopoSenha,
                                                        kLarguraEdits, false, true, false, false));
  ok_ = static_cast<ui::TLMDButton*>(
      CriarControle(this, tcBotao, "&Ok", "ok", kEsquerdaEdits, kTopoBotoes, 0, false, false, true, true));
  // Cancelar's right edge lines up with the right edge of the edits.
  cancelar_ = static_cast<ui::TLMDButton*>(
      CriarControle(this, tcBotao, "&Cancelar", "cancel", 0, kTopoBotoes, 0, false, false, false, false));
  // Placed after creation because the button's own width is needed: the common right edge is 56 +
  // 168 = 224, so a button 75 wide would start at 149.
  cancelar_->move(kEsquerdaEdits + kLarguraEdits - cancelar_->width(), kTopoBotoes);
  // The label fills the window and would cover the controls if it stood above them.
  fundo->lower();
  usuario_->setFocus();

  if (const QScreen* tela = QGuiApplication::primaryScreen()) {
    move(tela->availableGeometry().center() - QPoint(kLargura / 2, kAltura / 2));
  }
}

void SolicitarLogin(QWidget* MainForm, const std::string& Caption, std::string& Resultado) {
  Resultado.clear();
  // The dialog outlives exec(), so its edits can still be read below; it is destroyed on return,
  // even though it has a parent.
  auto formulario = std::make_unique<TFormLogin>(MainForm, Caption);
  const int resultado = formulario->exec();
  if (resultado == kResultadoOk) {
    DescartarPacote();
    gloUsuario = formulario->usuario()->text().toStdString();
    gloSenha = formulario->senha()->text().toStdString();
    Resultado = "mrOk";
  } else if (resultado == kResultadoCancelar) {
    Resultado = "mrCancel";
  }
}
