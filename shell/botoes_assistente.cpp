/*
 * Turns clicks on the main form's buttons and strips into wizard moves. A forward click looks
 * through the current screen's groups for the first action it knows and changes the screen or runs
 * that action; a backward click returns through the history. Both disable the buttons first and
 * set them again from gloPermiteAvancar and gloTopo once the move is over. Both also leave their
 * name in gloBotaoAcionado, from which RepetirUltimoMovimento queues the same click again when a
 * screen is to be passed over.
 */
#include "shell/botoes_assistente.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cctype>

#include "foundation/texto.h"
#include "foundation/untDialog.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/ui/panel.h"
#include "shell/autenticacao.h"
#include "shell/controles_codigo.h"
#include "shell/globais.h"
#include "shell/grupos/grupo_indexacao_massa.h"
#include "shell/inicializacao_estacao.h"
#include "shell/status_estacao.h"
#include "shell/tela_assistente.h"
#include "shell/untConfig.h"
#include "shell/untZaltor.h"
#include "workflow/acoes_assistente.h"
#include "workflow/assistente.h"
#include "workflow/sequencia.h"
#include "workflow/telas.h"
#include "workflow/untZaltorFuncoes.h"

namespace {

// Moves repeated but not yet run: the screen shown meanwhile is being passed over.
int gRepeticoesPendentes = 0;

// Null when there is no view or the view is of another class, so callers test it before using the
// layout.
TTelaAssistente* telaAssistente() { return dynamic_cast<TTelaAssistente*>(gloVisaoAssistente); }

// User input stays queued, so no second click can enter a move that is half done. Timers still
// fire, so a move queued by RepetirUltimoMovimento can start inside this call.
void deixarMensagensCorrerem() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

// Hiding the panel lets events run, so the closing call comes last in a move, after the layout and
// the button states are settled.
void montando(bool Visivel) {
  if (!frmZaltorQZ) return;
  frmZaltorQZ->pnlMontandoTela->setVisible(Visivel);
  if (Visivel) frmZaltorQZ->pnlMontandoTela->raise();
  deixarMensagensCorrerem();
}

void layout(QObject* Sender) {
  if (TTelaAssistente* t = telaAssistente()) t->FormResize(Sender);
}

// Avançar, Voltar and the configuration after a move that stays on the screen.
void restaurarBotoes() {
  // Callers have already checked that the form exists. With gloTopo at 0 there is no earlier
  // screen, so Voltar stays off and the configuration may come on.
  TfrmZaltorQZ* f = frmZaltorQZ;
  f->btnAvancar->setEnabled(gloPermiteAvancar);
  f->btnVoltar->setEnabled(gloPermiteAvancar && gloTopo > 0);
  f->btnConfigurarSistema->setEnabled(gloTopo == 0 && PermiteConfigurar());
}

// Gives the group's type in upper case, or an empty text when there is no current screen or g is
// outside its groups. TelaAtual is asked afresh, while g was counted before the move, hence the
// range check.
std::string tipoGrupoAtual(int g) {
  const int t = TelaAtual();
  if (t < 0) return {};
  const auto& grupos = gloTelas[static_cast<std::size_t>(t)].Grupos;
  return g >= 0 && g < static_cast<int>(grupos.size()) ? MaiusculasAscii(grupos[static_cast<std::size_t>(g)].Tipo)
                                                       : std::string();
}

// The buttons after a screen change; g is the position of the group whose action moved.
void regrasAposMudanca(int g) {
  TfrmZaltorQZ* f = frmZaltorQZ;
  const std::string tipo = tipoGrupoAtual(g);
  // The flag is raised only when the mass indexing really started; a refused start leaves it as it
  // was.
  if (tipo == "INDMASSA" && IniciarIndexacaoMassa()) gloIndexacaoMassa = true;
  f->btnAvancar->setEnabled(gloPermiteAvancar);
  // A DIGMASSA group keeps Voltar enabled even while gloPermiteAvancar is false.
  f->btnVoltar->setEnabled(tipo == "DIGMASSA" || (gloPermiteAvancar && gloTopo > 0));
  f->btnConfigurarSistema->setEnabled(gloTopo == 0 && PermiteConfigurar());
}

// The forward push onto the target screen.
void mudarTela(int TelaDestino, int g) {
  montando(true);
  const bool mudou = MudarTela(TelaDestino);
  if (mudou) {
    layout(frmZaltorQZ->btnAvancar);
    regrasAposMudanca(g);
  } else {
    // The click disabled all three buttons, so a move that did not happen must give them back.
    restaurarBotoes();
  }
  montando(false);
}

}  // namespace

bool LinkPermitido(const std::string& Link) {
  // The scheme must be written out: a bare host name has an empty scheme and is refused, as is a
  // file address.
  const QUrl url(QString::fromStdString(Link).trimmed(), QUrl::StrictMode);
  const QString esquema = url.scheme().toLower();
  return url.isValid() && (esquema == QLatin1String("http") || esquema == QLatin1String("https")) &&
         !url.host().isEmpty();
}

void btnAvancarClick() {
  TfrmZaltorQZ* f = frmZaltorQZ;
  if (!f) return;
  // A disabled button takes no focus, so this must come before the line that disables it.
  if (f->btnAvancar->isEnabled()) f->btnAvancar->setFocus();
  f->btnAvancar->setEnabled(false);
  f->btnVoltar->setEnabled(false);
  f->btnConfigurarSistema->setEnabled(false);
  gloBotaoAcionado = "btnAvancar";

  const int t = TelaAtual();
  // A copy: the moves below rebuild the screen.
  const TTela tela = t >= 0 ? gloTelas[static_cast<std::size_t>(t)] : TTela{};
  // List order decides: the first quadrant 1 group with a known action ends the click. In a RADIO
  // group the chosen option's actions are tried before the group's own.
  for (std::size_t i = 0; i < tela.Grupos.size(); ++i) {
    const TGrupo& grupo = tela.Grupos[i];
    if (grupo.Quadrante != 1) continue;
    const int g = static_cast<int>(i);
    if (MaiusculasAscii(grupo.Tipo) == "RADIO" && gloVisaoAssistente) {
      const int escolhida = gloVisaoAssistente->ItemSelecionado(g);
      // With nothing chosen, or a choice beyond the options, the search goes on with the group's
      // own actions.
      if (escolhida >= 0 && escolhida < static_cast<int>(grupo.Opcoes.size())) {
        for (const TAcao& a : grupo.Opcoes[static_cast<std::size_t>(escolhida)].Acoes) {
          if (a.Acao == 1) {
            mudarTela(a.Pro.TelaDestino, g);
            return;
          }
          if (a.Acao == 8) {
            ExecutarAcao(a);
            restaurarBotoes();
            return;
          }
        }
      }
    }
    for (const TAcao& a : grupo.Acoes) {
      // Looked for only among the group's own actions. The screen is laid out and the buttons set
      // as after a move, with no answer to test.
      if (a.Acao == 5) {
        montando(true);
        ExecutarAcao(a);
        layout(f->btnAvancar);
        regrasAposMudanca(g);
        montando(false);
        return;
      }
      if (a.Acao == 1) {
        mudarTela(a.Pro.TelaDestino, g);
        return;
      }
      if (a.Acao == 8) {
        ExecutarAcao(a);
        restaurarBotoes();
        return;
      }
    }
  }
  // The mass-indexing step sets the buttons itself; without it the buttons come back.
  if (gloIndexacaoMassa) {
    AvancarIndexacaoMassa();
    return;
  }
  restaurarBotoes();
}

void btnVoltarClick() {
  TfrmZaltorQZ* f = frmZaltorQZ;
  if (!f) return;
  if (f->btnVoltar->isEnabled()) f->btnVoltar->setFocus();
  f->btnVoltar->setEnabled(false);
  f->btnAvancar->setEnabled(false);
  f->btnConfigurarSistema->setEnabled(false);
  gloBotaoAcionado = "btnVoltar";

  // While the mass indexing can step back by itself the wizard's screen stays. Once it answers
  // false its mode ends and the wizard goes back one screen.
  if (!(gloIndexacaoMassa && VoltarIndexacaoMassa())) {
    gloIndexacaoMassa = false;
    montando(true);
    VoltarTela();
    layout(gloTopo > 0 ? static_cast<QObject*>(f->btnVoltar) : static_cast<QObject*>(f));
  }
  f->btnAvancar->setEnabled(gloPermiteAvancar);
  f->btnVoltar->setEnabled(gloPermiteAvancar && gloTopo > 0);
  montando(false);
}

void btnConfigurarSistemaClick() {
  TfrmZaltorQZ* f = frmZaltorQZ;
  if (!f) return;
  f->setEnabled(false);
  std::string resultado;
  ConfigurarSistema(f, resultado);
  // Only a confirmed dialog starts the station again; the status is refreshed either way, before
  // the form accepts input.
  if (resultado == "mrOk") Inicializar();
  AtualizarStatus(f);
  f->setEnabled(true);
}

void pnlLinkClick() {
  // In kiosk mode the strip does nothing, so no browser opens over the program.
  if (gloModoQuiosque || !frmZaltorQZ) return;
  const std::string link = frmZaltorQZ->pnlLink->text().trimmed().toStdString();
  if (link.empty()) return;
  AbrirEnderecoWeb(frmZaltorQZ, link, "pnlLinkClick");
}

bool AbrirEnderecoWeb(QWidget* Owner, const std::string& Endereco, const std::string& Operacao) {
  if (!LinkPermitido(Endereco)) {
    SalvarLog(Operacao, gloArquivoLog, "Endereço recusado (só http e https): " + Endereco);
    return false;
  }
  if (QDesktopServices::openUrl(QUrl(QString::fromStdString(Endereco)))) return true;
  SalvarLog(Operacao, gloArquivoLog, "Não foi possível abrir " + Endereco);
  std::string resposta;
  MostraDialogo(Owner, kCaptionAtencao,
                "Não foi possível abrir o endereço:\r\n" + Endereco +
                    "\r\nVerifique se há um navegador de internet instalado neste computador.",
                {bdOk}, idInformacao, resposta);
  return false;
}

void RepetirUltimoMovimento(bool MudarRecuo) {
  if (!frmZaltorQZ) return;
  // Each forward skip lengthens the look back: gloRecuoStatus at 0 or 1 becomes 2, and a second
  // skip makes it 3.
  if (gloBotaoAcionado == "btnAvancar") {
    // The status line of the next screen shown looks back past this one (and past each screen
    // passed over before it since a status line was last written).
    if (MudarRecuo) gloRecuoStatus = std::max(gloRecuoStatus, 1) + 1;
    // Counted when queued and uncounted just before the click runs, so the repeated move sees only
    // the repeats still waiting, including one it queues itself.
    ++gRepeticoesPendentes;
    // The zero delay lets the builder that asked for the skip finish before the screen is
    // replaced. The button is the timer's context, so nothing runs once it is destroyed.
    QTimer::singleShot(0, frmZaltorQZ->btnAvancar, [] {
      --gRepeticoesPendentes;
      btnAvancarClick();
    });
  } else if (gloBotaoAcionado == "btnVoltar") {
    if (MudarRecuo) gloRecuoStatus = 1;
    ++gRepeticoesPendentes;
    QTimer::singleShot(0, frmZaltorQZ->btnVoltar, [] {
      --gRepeticoesPendentes;
      btnVoltarClick();
    });
  }
}

bool MovimentoRepetidoPendente() { return gRepeticoesPendentes > 0; }

void MostrarPrimeiraTela(int IndiceTela) {
  // A bad index is only logged, and the screen and selection stay as they were.
  if (IndiceTela < 0 || IndiceTela >= static_cast<int>(gloTelas.size())) {
    SalvarLog("MostrarPrimeiraTela", gloArquivoLog, "Tela " + std::to_string(IndiceTela) + " não encontrada.");
    return;
  }
  IniciarSelecao();
  MostrarTela(gloTelas[static_cast<std::size_t>(IndiceTela)]);
  if (TTelaAssistente* t = telaAssistente()) {
    t->FormResize(frmZaltorQZ);
    t->HabilitarAvancar(true);
    t->HabilitarVoltar(false);
  }
}

// Call it once for each form: a second call would connect the handlers again and every click would
// run twice.
void LigarBotoesAssistente(TfrmZaltorQZ* Form) {
  QObject::connect(Form->btnAvancar, &QAbstractButton::clicked, Form, [] { btnAvancarClick(); });
  QObject::connect(Form->btnVoltar, &QAbstractButton::clicked, Form, [] { btnVoltarClick(); });
  QObject::connect(Form->btnConfigurarSistema, &QAbstractButton::clicked, Form, [] { btnConfigurarSistemaClick(); });
  QObject::connect(Form->pnlLink, &ui::TPainel::clicked, Form, [] { pnlLinkClick(); });
  QObject::connect(Form->pnlStatusConexao, &ui::TPainel::clicked, Form, [] { pnlStatusConexaoClick(); });
}
