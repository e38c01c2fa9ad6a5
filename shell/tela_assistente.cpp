#include "shell/tela_assistente.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "foundation/companion_library.h"
#include "foundation/companion_zlt02.h"
#include "foundation/ui/companion_images.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/ui/panel.h"
#include "shell/botoes_assistente.h"
#include "shell/controles_codigo.h"
#include "shell/grupos/grupos_escolha.h"
#include "shell/grupos/montar_grupo.h"
#include "shell/inicializacao.h"
#include "shell/inicializacao_estacao.h"
#include "shell/status_estacao.h"
#include "shell/untZaltor.h"
#include "workflow/assistente.h"
#include "workflow/estado_conexao.h"
#include "workflow/layout_assistente.h"
#include "workflow/sequencia.h"
#include "workflow/telas.h"
#include "workflow/untZaltorFuncoes.h"

namespace {

QRect rect(const Retangulo& r) { return {r.Left, r.Top, r.Width, r.Height}; }

void logo(QLabel* figura, const BibliotecaCompanheira& zlt02, const char* nome) {
  const QImage imagem = LerBitmapZlt02(zlt02, nome);
  if (!imagem.isNull()) figura->setPixmap(QPixmap::fromImage(imagem));
}

// The screen's position in the rules tree; -1 for a screen the caller holds elsewhere.
int posicaoNaArvore(const TTela& Tela) {
  for (std::size_t t = 0; t < gloTelas.size(); ++t)
    if (&gloTelas[t] == &Tela) return static_cast<int>(t);
  return -1;
}

// The screen of that code at that position of the rules tree; nullptr when it stands there no more.
const TTela* telaNaPosicao(int Posicao, int Codigo) {
  const auto p = static_cast<std::size_t>(Posicao);
  return p < gloTelas.size() && gloTelas[p].Codigo == Codigo ? &gloTelas[p] : nullptr;
}

}  // namespace

TTelaAssistente::TTelaAssistente(TfrmZaltorQZ* Form, std::function<void()> Reinicializar)
    : QObject(Form), form_(Form), reinicializar_(std::move(Reinicializar)) {
  if (!reinicializar_) reinicializar_ = [] { Inicializar(); };
  setObjectName(QStringLiteral("TelaAssistente"));
  form_->installEventFilter(this);
  gloVisaoAssistente = this;
}

TTelaAssistente::~TTelaAssistente() {
  if (gloVisaoAssistente == this) gloVisaoAssistente = nullptr;
}

bool TTelaAssistente::eventFilter(QObject* Objeto, QEvent* Evento) {
  if (Objeto == form_ && Evento->type() == QEvent::Resize) FormResize(form_);
  return QObject::eventFilter(Objeto, Evento);
}

QWidget* TTelaAssistente::Grupo(int g) const {
  return g >= 0 && g < static_cast<int>(grupos_.size()) ? grupos_[static_cast<std::size_t>(g)].data() : nullptr;
}

TGrupoEscolha* TTelaAssistente::escolha(int g) const { return qobject_cast<TGrupoEscolha*>(Grupo(g)); }

std::vector<QWidget*> TTelaAssistente::Componentes() const {
  std::vector<QWidget*> r;
  r.reserve(grupos_.size());
  for (const auto& g : grupos_)
    if (g) r.push_back(g.data());
  return r;
}

void TTelaAssistente::MostrarTela(const TTela& Tela) {
  // A builder may restart the wizard (its connection check found the scan server back), which
  // shows the first screen inside this build: the rest of this screen is then abandoned.
  const unsigned geracao = ++geracaoTela_;
  // The click that led here may come from one of these controls: they go once it returns.
  for (auto& g : grupos_)
    if (g) {
      g->hide();
      g->deleteLater();
    }
  grupos_.clear();

  form_->setWindowTitle(QString::fromStdString(Tela.Titulo + " - " + Tela.Versao));
  // New instructions replace the old ones as they are set; a strip already empty stays as it is.
  QTextEdit* instrucoes = form_->edtInstrucoesConteudo;
  if (!Tela.Instrucoes.empty()) {
    QStringList linhas;
    for (const std::string& l : Tela.Instrucoes) linhas << QString::fromStdString(l);
    instrucoes->setPlainText(linhas.join(QLatin1Char('\n')));
  } else if (!instrucoes->document()->isEmpty()) {
    instrucoes->clear();
  }

  // The new screen's panels fill the visible area, whatever the last screen made it scroll to.
  QWidget* area = form_->sbxCentral->widget();
  area->setMinimumSize(0, 0);
  area->resize(form_->sbxCentral->viewport()->size());
  // The screen is read where the rules hold it, not copied. A builder that lets the event loop run
  // may see the rules loaded again: the rest of the screen then comes from the rules as they are
  // now, and the build stops when they no longer hold the screen in its place.
  const int posicao = posicaoNaArvore(Tela);
  const int codigo = Tela.Codigo;
  const TTela* tela = &Tela;
  for (std::size_t i = 0; i < tela->Grupos.size(); ++i) {
    const int g = static_cast<int>(i);
    QWidget* controle = MontarGrupo(tela->Grupos[i], g, area);
    if (posicao >= 0) tela = telaNaPosicao(posicao, codigo);
    if (geracao != geracaoTela_ || !tela) {
      if (controle) {
        controle->hide();
        controle->deleteLater();
      }
      return;
    }
    grupos_.emplace_back(controle);
    if (auto* e = qobject_cast<TGrupoEscolha*>(controle)) {
      const bool misto = e->tipo() == TGrupoEscolha::Tipo::Misto;
      connect(e, &TGrupoEscolha::clique, this, [g, misto](int controle) { OpcaoClick(g, misto ? controle : -1); });
    }
  }
  // A mixed box's default radio button counts as clicked, once every group of the screen exists
  // (its actions may act on a later group).
  const std::vector<QPointer<QWidget>> construidos = grupos_;
  for (std::size_t i = 0; i < construidos.size(); ++i) {
    auto* e = qobject_cast<TGrupoEscolha*>(construidos[i].data());
    if (!e || e->tipo() != TGrupoEscolha::Tipo::Misto) continue;
    for (int c = 0; c < e->quantidade(); ++c)
      if (auto* r = qobject_cast<QRadioButton*>(e->item(c)); r && r->isChecked()) {
        OpcaoClick(static_cast<int>(i), c);
        break;
      }
    if (geracao != geracaoTela_) return;  // that click showed another screen
  }
}

void TTelaAssistente::MostrarLink(const std::string& Link) { form_->pnlLink->setText(QString::fromStdString(Link)); }

void TTelaAssistente::AjustarLayout() { FormResize(form_); }

void TTelaAssistente::HabilitarAvancar(bool Habilitado) { form_->btnAvancar->setEnabled(Habilitado); }

void TTelaAssistente::HabilitarVoltar(bool Habilitado) { form_->btnVoltar->setEnabled(Habilitado); }

void TTelaAssistente::ClicarAvancar() { btnAvancarClick(); }

void TTelaAssistente::OcultarMontandoTela() { form_->pnlMontandoTela->hide(); }

std::string TTelaAssistente::IniciarEspera(const std::string& Texto) {
  const std::string anterior = form_->lblMontandoTela->text().toStdString();
  form_->lblMontandoTela->setText(QString::fromStdString(Texto));
  form_->btnAvancar->setEnabled(false);
  form_->btnVoltar->setEnabled(false);
  form_->pnlMontandoTela->show();
  form_->pnlMontandoTela->raise();
  return anterior;
}

void TTelaAssistente::TerminarEspera(const std::string& TextoAnterior) {
  form_->btnAvancar->setEnabled(true);
  form_->btnVoltar->setEnabled(true);
  form_->pnlMontandoTela->hide();
  form_->lblMontandoTela->setText(QString::fromStdString(TextoAnterior));
}

int TTelaAssistente::QuantidadeControles(int g) const {
  const TGrupoEscolha* e = escolha(g);
  return e ? e->quantidade() : 0;
}

bool TTelaAssistente::ControleVisivel(int g, int c) const {
  if (c < 0) {
    const QWidget* w = Grupo(g);
    return w && !w->isHidden();
  }
  const TGrupoEscolha* e = escolha(g);
  const QWidget* item = e ? e->item(c) : nullptr;
  return item && !item->isHidden();
}

void TTelaAssistente::ExibirControle(int g, int c, bool Visivel) {
  QWidget* w = c < 0 ? Grupo(g) : (escolha(g) ? escolha(g)->item(c) : nullptr);
  if (w) w->setVisible(Visivel);
}

void TTelaAssistente::HabilitarControle(int g, int c, bool Habilitado) {
  QWidget* w = c < 0 ? Grupo(g) : (escolha(g) ? escolha(g)->item(c) : nullptr);
  if (w) w->setEnabled(Habilitado);
}

bool TTelaAssistente::Marcado(int g, int c) const {
  const TGrupoEscolha* e = escolha(g);
  const QAbstractButton* b = e ? e->botao(c) : nullptr;
  return b && b->isChecked();
}

void TTelaAssistente::Marcar(int g, int c, bool Marcar) {
  if (TGrupoEscolha* e = escolha(g)) e->marcar(c, Marcar);
}

int TTelaAssistente::ItemSelecionado(int g) const {
  const TGrupoEscolha* e = escolha(g);
  return e ? e->selecionado() : -1;
}

bool TTelaAssistente::BotaoRadio(int g, int c) const {
  const TGrupoEscolha* e = escolha(g);
  return e && qobject_cast<QRadioButton*>(e->item(c)) != nullptr;
}

void TTelaAssistente::AjustarGrupo(int g) {
  if (TGrupoEscolha* e = escolha(g)) {
    AjusteGrupo a;
    if (e->tipo() == TGrupoEscolha::Tipo::Misto) {
      std::vector<ItemGrupo> itens;
      itens.reserve(static_cast<std::size_t>(e->quantidade()));
      for (int i = 0; i < e->quantidade(); ++i) {
        const QWidget* w = e->item(i);
        itens.push_back({!w->isHidden(), w->height(), qobject_cast<const QCheckBox*>(w) != nullptr});
      }
      a = AjustarGrupoMisto(itens);
    } else {
      std::vector<bool> visiveis;
      visiveis.reserve(static_cast<std::size_t>(e->quantidade()));
      for (int i = 0; i < e->quantidade(); ++i) visiveis.push_back(!e->item(i)->isHidden());
      a = AjustarGrupoItens(visiveis);
    }
    const bool misto = e->tipo() == TGrupoEscolha::Tipo::Misto;
    for (int i = 0; i < e->quantidade(); ++i) {
      const auto k = static_cast<std::size_t>(i);
      if (a.Topos[k] < 0) continue;
      QWidget* w = e->item(i);
      const int esquerda = a.Esquerdas[k] >= 0 ? a.Esquerdas[k] : (misto ? w->x() : 8);
      const int largura = misto ? w->width() : std::max(e->width() - 16, 10);
      w->setGeometry(esquerda, a.Topos[k], largura, a.Alturas[k]);
    }
    e->resize(e->width(), a.Altura);
    e->setVisible(a.Visivel);
  }
  reempilhar();
}

void TTelaAssistente::reempilhar() {
  const std::vector<QWidget*> componentes = Componentes();
  std::vector<ComponenteTela> entrada;
  entrada.reserve(componentes.size());
  for (const QWidget* w : componentes) entrada.push_back({!w->isHidden(), w->height()});
  const std::vector<int> topos = EmpilharGrupos(entrada);
  int fundo = 0;
  int direita = 0;
  for (std::size_t k = 0; k < componentes.size(); ++k) {
    QWidget* w = componentes[k];
    w->move(w->x(), topos[k]);
    if (w->isHidden()) continue;
    fundo = std::max(fundo, topos[k] + w->height());
    direita = std::max(direita, w->x() + w->width());
  }
  // The screen area scrolls when the groups reach beyond it. A panel that fills the visible area
  // from its top keeps to the height left beside a horizontal scroll bar, so that the bar does not
  // bring a vertical one with it.
  QScrollArea* caixa = form_->sbxCentral;
  const QSize visivel = caixa->viewport()->size() + QSize(caixa->verticalScrollBar()->isVisible()
                                                              ? caixa->verticalScrollBar()->width()
                                                              : 0,
                                                          caixa->horizontalScrollBar()->isVisible()
                                                              ? caixa->horizontalScrollBar()->height()
                                                              : 0);
  if (direita > visivel.width()) {
    const int altura = visivel.height() - caixa->horizontalScrollBar()->sizeHint().height();
    fundo = 0;
    for (std::size_t k = 0; k < componentes.size(); ++k) {
      QWidget* w = componentes[k];
      if (w->isHidden()) continue;
      if (topos[k] == 0 && w->height() >= altura && w->height() <= visivel.height()) w->resize(w->width(), altura);
      fundo = std::max(fundo, topos[k] + w->height());
    }
    caixa->widget()->setMinimumSize(direita, fundo);
    caixa->widget()->resize(std::max(direita, caixa->widget()->width()), std::max(fundo, altura));
    return;
  }
  caixa->widget()->setMinimumSize(direita, fundo);
}

void TTelaAssistente::FormResize(QObject* Sender) {
  ++profundidadeLayout_;
  struct Saida {
    int& p;
    ~Saida() { --p; }
  } saida{profundidadeLayout_};
  TfrmZaltorQZ* f = form_;

  // 1. On the first screen the connection is probed; a change of the on-line state initialises
  // the station again once this event has returned.
  if (gloTopo == 0 && profundidadeLayout_ == 1) {
    const bool antes = gloInspecaoOnline;
    TestarConexaoWEB();
    if (antes != gloInspecaoOnline && f->isVisible() && f->isEnabled()) {
      gloReinicializando = true;
      QTimer::singleShot(0, f, [reinicializar = reinicializar_] { reinicializar(); });
    }
  }

  // 2-6. The strips and the screen area.
  const BibliotecaCompanheira zlt02(kArquivoZlt02);
  EntradaLayoutPrincipal e;
  // The outer size of the window as the layout counts it: the client area with its border and
  // title bar.
  e.LarguraForm = f->width() + 7;
  e.AlturaForm = f->height() + 34;
  e.CabecalhoVisivel = !f->pnlCabecalho->isHidden();
  e.LarguraRotuloInstrucoes = f->lblInstrucoesCaption->width();
  e.AlturaBotaoSair = f->btnSair->height();
  e.LarguraSair = f->btnSair->width();
  e.LarguraConfigurar = f->btnConfigurarSistema->width();
  e.LarguraRelatorio = f->btnRelatorio->width();
  e.LarguraAvancar = f->btnAvancar->width();
  e.LarguraVoltar = f->btnVoltar->width();
  // Every control of the screen area counts for the columns, not only the group boxes.
  const std::vector<QWidget*> controles = Componentes();
  for (const QWidget* w : controles)
    e.ControlesTela.push_back({qobject_cast<const QGroupBox*>(w) != nullptr, w->x(), w->width()});
  const LayoutPrincipal l = CalcularLayoutPrincipal(e);

  f->pnlCabecalho->setGeometry(rect(l.pnlCabecalho));
  f->imgCliente->setGeometry(rect(l.imgCliente));
  logo(f->imgCliente, zlt02, "LOGO-CLIENTE");
  f->imgZaltor->setGeometry(rect(l.imgZaltor));
  logo(f->imgZaltor, zlt02, "LOGO-ZALTOR");
  f->pnlInstrucoes->setGeometry(rect(l.pnlInstrucoes));
  f->lblInstrucoesCaption->move(l.lblInstrucoesCaption.Left, l.lblInstrucoesCaption.Top);
  f->edtInstrucoesConteudo->setGeometry(rect(l.edtInstrucoesConteudo));
  f->pnlInformacoes->setGeometry(rect(l.pnlInformacoes));
  f->sbxCentral->setGeometry(rect(l.sbxCentral));
  f->pnlMontandoTela->setGeometry(rect(l.sbxCentral));

  // 7. The first control in the left column, the groups after it in the right one.
  for (std::size_t k = 0; k < controles.size(); ++k)
    if (e.ControlesTela[k].Quadro)
      controles[k]->setGeometry(l.Grupos[k].Left, controles[k]->y(), l.Grupos[k].Width, controles[k]->height());

  // 8. The choices brought in line with the controls, each group re-fitted.
  gloReaplicandoSelecao = true;
  const std::vector<QPointer<QWidget>> grupos = grupos_;
  for (std::size_t i = 0; i < grupos.size(); ++i) {
    if (grupos_.size() != grupos.size() || !std::equal(grupos_.begin(), grupos_.end(), grupos.begin())) break;
    const int g = static_cast<int>(i);
    if (TGrupoEscolha* c = escolha(g)) {
      if (c->tipo() == TGrupoEscolha::Tipo::Radio && c->selecionado() >= 0) {
        OpcaoClick(g);
      } else if (c->tipo() == TGrupoEscolha::Tipo::Check) {
        for (int n = 0; n <= c->quantidade(); ++n) OpcaoClick(g);
      }
    }
    if (Grupo(g)) AjustarGrupo(g);
  }
  gloReaplicandoSelecao = false;

  // 9. The button row.
  f->btnSair->move(l.LeftSair, l.TopoBotoes);
  f->btnConfigurarSistema->move(l.LeftConfigurar, l.TopoBotoes);
  f->btnConfigurarSistema->setEnabled(gloTopo == 0 && PermiteConfigurar());
  f->btnRelatorio->move(l.LeftRelatorio, l.TopoBotoes);
  f->btnRelatorio->setEnabled(gloTopo == 0);
  f->btnAvancar->move(l.LeftAvancar, l.TopoBotoes);
  f->btnVoltar->move(l.LeftVoltar, l.TopoBotoes);
  AplicarGlifoBotao(f->btnSair, zlt02, "EXIT");
  AplicarGlifoBotao(f->btnConfigurarSistema, zlt02, "CONNECT");
  AplicarGlifoBotao(f->btnRelatorio, zlt02, "REPORT");
  AplicarGlifoBotao(f->btnAvancar, zlt02, "AVANCAR");
  AplicarGlifoBotao(f->btnVoltar, zlt02, "VOLTAR");

  // 10-11.
  if (const int t = TelaAtual(); t >= 0) MostrarLink(gloTelas[static_cast<std::size_t>(t)].Link);
  AtualizarStatus(Sender);
}
