/*
 * Ends a capture: the organisation form runs first, and its modal result selects confirming, going
 * back or cancelling. Confirming and cancelling both build the closing panel, whose text says what
 * happened and whose one-second timer counts idle time until the wizard is restarted. Going back
 * builds no panel and may queue a further step back. Leaving the program is blocked during the
 * confirmation and allowed again afterwards, so each path has to finish with HabilitarSair(true).
 */
#include "shell/grupos/grupo_classificador.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include "database/untBancoDadosDBISAM.h"
#include "foundation/companion_library.h"
#include "foundation/companion_zlt02.h"
#include "foundation/ui/companion_images.h"
#include "foundation/untDialog.h"
#include "platform/ui/code_button.h"
#include "shell/bandeja.h"
#include "shell/botoes_assistente.h"
#include "shell/globais.h"
#include "shell/grupos/montar_grupo.h"
#include "shell/untClassifica.h"
#include "shell/untZaltor.h"
#include "workflow/assistente.h"
#include "workflow/atendimento.h"
#include "workflow/telas.h"
#include "workflow/untZaltorFuncoes.h"

namespace {

QWidget* janela() { return frmZaltorQZ; }

// The bitmap holds its glyphs side by side, so a 32 by 16 image with two glyphs shows at 16 by 16.
// glifos divides the width and must not be zero. If the image can't be read, the button keeps its
// text alone.
void glifo(QPushButton* botao, const char* nome, int glifos) {
  const BibliotecaCompanheira zlt02(kArquivoZlt02);
  const QImage imagem = LerBitmapZlt02(zlt02, nome);
  if (imagem.isNull()) return;
  botao->setIcon(GlifoBotao(imagem, glifos));
  botao->setIconSize(QSize(imagem.width() / glifos, imagem.height()));
}

// The timer is left stopped here: the callers start it once their own work is over, so a long
// confirmation isn't counted as idle time.
TPainelFechamento* painelFechamento(QWidget* Container) {
  auto* painel = new TPainelFechamento(Container);
  QObject::connect(painel->btnNovoCliente, &QAbstractButton::clicked, painel, [painel] {
    // Stopped first so that no later tick restarts the wizard a second time.
    painel->tmrNovoCliente->stop();
    ButtonNovoClienteClick();
  });
  painel->btnNovoCliente->setFocus();
  return painel;
}

// The closing screen's text for what became of the confirmed order.
std::string textoConfirmacao(const ResultadoConfirmacao& Confirmacao) {
  // Refazer leaves the switch for the general text at the end, which shows the message of the
  // confirmation; the other outcomes return their own text.
  switch (Confirmacao.Desfecho) {
    case DesfechoConfirmacao::Enviado:
      return TextoSucesso(Confirmacao.Protocolo, gloVisualizaWeb);
    case DesfechoConfirmacao::MontagemFalhou:
      return "\r\n\r\nFalha na montagem do pacote.\r\nClique em novo cliente para reiniciar o processo.\r\n\r\n" +
             Confirmacao.Mensagem;
    case DesfechoConfirmacao::AguardaReenvio:
      return kTextoReenvio;
    case DesfechoConfirmacao::Refazer:
      break;
  }
  return "\r\n\r\n" + Confirmacao.Mensagem + "\r\n" + "Clique em novo cliente para reiniciar o processo.";
}

// "&Confirmar e Enviar": the order confirmed, and the closing screen says what became of it. The
// program cannot be closed meanwhile.
TPainelFechamento* fechamentoConfirmado(QWidget* Container, const std::string& PacId, const std::string& PacOwner,
                                        int TempoLimiteEnvio) {
  if (frmZaltorQZ) frmZaltorQZ->btnSair->setEnabled(false);
  HabilitarSair(false);
  gloPermiteAvancar = false;
  TPainelFechamento* painel = painelFechamento(Container);
  // The panel already exists, still empty, while Confirmar builds and sends the package; its text
  // is set when that call returns.
  painel->DefinirTexto(textoConfirmacao(atendimentoAtual.Confirmar(janela(), PacId, PacOwner, TempoLimiteEnvio)));
  // Created here and not in the panel's constructor, because the cancelled screen has no such
  // button. Organizar has to run again afterwards, since the constructor placed "Novo Cliente"
  // alone in the centre.
  if (gloVisualizaWeb) {
    painel->btnVisualizarWeb = new ui::TLMDButton(painel);
    painel->btnVisualizarWeb->setObjectName(QStringLiteral("btnVisualizarWeb"));
    painel->btnVisualizarWeb->setText(QStringLiteral("Visualizar na Web"));
    painel->btnVisualizarWeb->resize(150, 30);
    glifo(painel->btnVisualizarWeb, "report", 2);
    // The client's web page of the archive, where the operator follows the process.
    QObject::connect(painel->btnVisualizarWeb, &QAbstractButton::clicked, painel,
                     [] { AbrirEnderecoWeb(frmZaltorQZ, gloUrlClienteWeb, "VisualizarWeb"); });
    painel->Organizar();
  }
  // In kiosk mode the exit button stays disabled after the confirmation too.
  if (frmZaltorQZ) frmZaltorQZ->btnSair->setEnabled(!gloModoQuiosque);
  HabilitarSair(true);
  painel->tmrNovoCliente->start();
  return painel;
}

// "&Voltar": the pages to look at again, on the screen before this one once this build has
// returned.
void voltarParaPaginas(const TGrupo& Grupo) {
  HabilitarSair(true);
  gloBotaoAcionado = "btnVoltar";
  atendimentoAtual.VoltarParaPaginas(janela());
  // Read after VoltarParaPaginas, which may have changed the current screen. The step back is
  // queued only if that screen still has a group of this type, compared without regard to case; a
  // negative index means there is no screen and nothing is queued.
  const int t = TelaAtual();
  bool temGrupo = false;
  if (t >= 0)
    for (const TGrupo& g : gloTelas[static_cast<std::size_t>(t)].Grupos)
      temGrupo = temGrupo || QString::fromStdString(g.Tipo).toUpper() == QString::fromStdString(Grupo.Tipo).toUpper();
  if (temGrupo && frmZaltorQZ) QTimer::singleShot(0, frmZaltorQZ->btnVoltar, [] { btnVoltarClick(); });
}

// Cancelled: the open package goes, with its accesses and marketing actions; the idle timer starts
// unless the wizard was restarted on the way.
TPainelFechamento* fechamentoCancelado(QWidget* Container) {
  HabilitarSair(true);
  gloPermiteAvancar = false;
  TPainelFechamento* painel = painelFechamento(Container);
  painel->DefinirTexto(kTextoCancelado);
  if (atendimentoAtual.Cancelar(janela())) painel->tmrNovoCliente->start();
  return painel;
}

}  // namespace

std::string TextoSucesso(const std::string& Protocolo, bool VisualizaWeb) {
  return "\r\n\r\nProcesso de digitalização finalizado com sucesso.\r\nProtocolo de digitalização nº " + Protocolo +
         "." + "\r\n" + "Para informações sobre a transferência, consulte o relatório." + "\r\n" +
         (VisualizaWeb ? "Para acompanhar o processo clique em \"Visualizar na Web\" ou em \"Novo Cliente\" para "
                         "iniciar uma nova digitalização."
                       : "Clique em \"Novo Cliente\" para iniciar uma nova digitalização.");
}

// Container is used without a test and must not be null. Organizar comes last because it places
// the text box and the button created above it.
TPainelFechamento::TPainelFechamento(QWidget* Container) : QFrame(Container) {
  setObjectName(QStringLiteral("pnlFechamento"));
  setFrameShape(QFrame::NoFrame);
  setAutoFillBackground(true);
  setPalette(Container->palette());
  setGeometry(0, 0, Container->width(), Container->height());
  tmrNovoCliente = new QTimer(this);
  tmrNovoCliente->setObjectName(QStringLiteral("NovoClienteTimer"));
  tmrNovoCliente->setInterval(1000);
  QObject::connect(tmrNovoCliente, &QTimer::timeout, this, [this] { NovoClienteTimer(this); });
  memo = new QTextEdit(this);
  memo->setObjectName(QStringLiteral("memFechamento"));
  memo->setReadOnly(true);
  memo->setFrameShape(QFrame::NoFrame);
  QFont fonte = memo->font();
  fonte.setBold(true);
  memo->setFont(fonte);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  btnNovoCliente = new ui::TLMDButton(this);
  btnNovoCliente->setObjectName(QStringLiteral("btnNovoCliente"));
  btnNovoCliente->setText(QStringLiteral("&Novo Cliente"));
  btnNovoCliente->resize(150, 30);
  glifo(btnNovoCliente, "group_user16_h", 1);
  Organizar();
}

std::string TPainelFechamento::Texto() const {
  // The text box keeps "\n" between lines; this is the reverse of the replacement in DefinirTexto,
  // so a text set with "\r\n" reads back with it.
  return memo->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toStdString();
}

void TPainelFechamento::DefinirTexto(const std::string& Texto) {
  QString texto = QString::fromStdString(Texto);
  texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  memo->setPlainText(texto);
  // Alignment belongs to each block, and setPlainText makes one block per line, so centring has to
  // follow it and visit every block.
  for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next()) {
    QTextCursor c(b);
    QTextBlockFormat f = c.blockFormat();
    f.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(f);
  }
}

void TPainelFechamento::Organizar() {
  // The lowest 50 pixels are kept for the buttons: a panel 400 high gets a text box of 350 and
  // buttons from 360 to 390.
  memo->setGeometry(0, 0, width(), std::max(height() - 50, 20));
  const int topo = memo->y() + memo->height() + 10;
  if (btnVisualizarWeb) {
    // The two buttons side by side, from a third of the free width.
    const int livre = width() - btnNovoCliente->width() - 5 - btnVisualizarWeb->width();
    // With two buttons of 150 in a width of 605, 300 is free, so they stand at 100 and 255.
    btnNovoCliente->move(livre / 3, topo);
    btnVisualizarWeb->move(btnNovoCliente->x() + btnNovoCliente->width() + 5, topo);
  } else {
    btnNovoCliente->move((width() - btnNovoCliente->width()) / 2, topo);
  }
}

// A tick that finds the database in use isn't counted and leaves the timer running, so the wait
// grows by the time the database is busy.
void NovoClienteTimer(TPainelFechamento* Painel) {
  // 1. Never while the database is in use.
  if (!Painel || gloDBOcupado.load() > 0) return;
  // 2.
  Painel->tmrNovoCliente->stop();
  // Sixty counted ticks make a minute: with gloTimeoutNovoCliente at 2 the wait ends on tick 120,
  // and with 0 on the first.
  if (++Painel->Tag >= 60) {
    ++Painel->Minutos;
    Painel->Tag = 0;
  }
  // 3.
  if (Painel->Minutos < gloTimeoutNovoCliente) {
    Painel->tmrNovoCliente->start();
    return;
  }
  // 4. The station waits for the next customer with the wizard at its start.
  ButtonNovoClienteClick();
  OcultarFormularioPrincipal();
}

int ExecutarFormularioClassifica(std::string& PacId, std::string& PacOwner) {
  TfrmClassifica form(janela());
  const int resultado = form.exec();
  // Read while the form still exists, whatever its result; the builder uses them only after mrOk.
  PacId = form.PacId();
  PacOwner = form.PacOwner();
  return resultado;
}

QWidget* MontarGrupoClassificador(const TGrupo& Grupo, int /*Indice*/, QWidget* Container,
                                  const ExecutarClassifica& Executar, int TempoLimiteEnvio) {
  std::string pacId;
  std::string pacOwner;
  const int resultado = Executar(pacId, pacOwner);
  // Lets pending events run, such as the repaint where the form stood, before a confirmation that
  // can hold the screen for a while.
  QCoreApplication::processEvents();
  if (resultado == mrOk) return fechamentoConfirmado(Container, pacId, pacOwner, TempoLimiteEnvio);
  if (resultado == mrRetry) {
    voltarParaPaginas(Grupo);
    // No panel: the operator is on the way back to the pages.
    return nullptr;
  }
  return fechamentoCancelado(Container);
}

void InstalarGrupoClassificador(ExecutarClassifica Executar, int TempoLimiteEnvio) {
  // Executar and the time limit are held by the stored builder itself, so it can run long after
  // this call has returned.
  gloConstrutoresGrupo()["CLASSIFICADOR"] = [Executar = std::move(Executar), TempoLimiteEnvio](
                                                const TGrupo& Grupo, int Indice, QWidget* Container) {
    return MontarGrupoClassificador(Grupo, Indice, Container, Executar, TempoLimiteEnvio);
  };
}
