/*
 * Shows a list of marketing actions fetched from the query service and, for some action types, an
 * edit for a promotional code. Building the panel clears the package's earlier rows for this
 * query, reads the area code, asks for the range of pages and then fetches them one by one.
 * Position i of the combo box stands for entry i of gloAcoesMarketing, and both the change handler
 * and CodigoAcaoMarketing rely on that. When the query may be passed over or the service offers
 * nothing, the wizard's last move is repeated so that the operator doesn't stop here.
 */
#include "shell/grupos/grupo_acao_marketing.h"

#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <algorithm>

#include "database/sql_texto.h"
#include "foundation/untDialog.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/engine/query.h"
#include "platform/ui/code_button.h"
#include "platform/ui/mask_edit.h"
#include "shell/botoes_assistente.h"
#include "shell/espera_consulta.h"
#include "shell/globais.h"
#include "shell/grupos/grupo_indexador.h"
#include "shell/grupos/montar_grupo.h"
#include "shell/passos_pacote.h"
#include "shell/untZaltor.h"
#include "shell/validar_tela.h"
#include "workflow/acao_marketing.h"
#include "workflow/assistente.h"
#include "workflow/atendimento.h"
#include "workflow/pacote_aberto.h"
#include "workflow/servico_consulta.h"
#include "workflow/telas.h"
#include "workflow/untZaltorFuncoes.h"

namespace {

constexpr int kTimeoutMarketing = 60;

bool consultaExigida(int Consulta) {
  return std::find(gloAcoesMarketingExigidas.begin(), gloAcoesMarketingExigidas.end(), Consulta) !=
         gloAcoesMarketingExigidas.end();
}

// Other values of gloBotaoAcionado name no move to repeat, so the screen then stays up as it is.
bool haMovimentoParaRepetir() { return gloBotaoAcionado == "btnAvancar" || gloBotaoAcionado == "btnVoltar"; }

// Asks the service for the actions; the list is filled and enabled when any came.
void carregarAcoes(TGrupoAcaoMarketing* g, const TGrupo& Grupo, const RepetirMovimento& Repetir) {
  // A true answer ends the load; the test is repeated ahead of each database step because the
  // connection can be lost between them.
  if (VerificarConexao()) return;
  const std::optional<std::string> pacId = PacoteAbertoOuFinalizar();
  if (!pacId) return;

  if (VerificarConexao()) return;
  // Done before the service is asked, so the earlier rows of this package and query are gone even
  // if the load then brings nothing.
  AlterarOuFinalizar("DELETE FROM tab_acao_marketing WHERE amk_pacote = " + *pacId +
                     "  AND amk_consulta_oracle = " + std::to_string(Grupo.Consulta));

  if (VerificarConexao()) return;
  auto q = ConsultarOuFinalizar("SELECT ace_acesso FROM tab_acessos WHERE pac_id = " + *pacId);
  q->first();
  // The area code is the first two characters of the access: "11987654321" gives "11". A package
  // without an access gives an empty text.
  const std::string ddd = q->eof() ? std::string() : q->fieldByName("ace_acesso").asString().substr(0, 2);

  EsperaConsulta espera(TextoEsperaMarketing(Grupo.LabelConsulta), EsperaConsulta::Fim::EstadoAnterior);
  g->cbxAcoes()->clear();
  // Emptied together with the combo box; leftovers in one of them would shift the positions the
  // two share.
  gloAcoesMarketing.clear();
  const ConsultaMarketing consulta{gloVersaoRegra, Grupo.Consulta, ddd, gloCodigoPromocao, gloTipoOperacao};
  const std::string resposta = PostarServicoConsulta(CorpoContagemMarketing(consulta), kTimeoutMarketing);

  std::optional<FaixaPaginas> faixa;
  if (RespostaOk(resposta)) {
    // The three characters skipped are the "ok:" prefix. An answer whose range can't be read is
    // logged and then handled below like a refusal.
    faixa = LerFaixaPaginas(resposta.substr(3));
    if (!faixa) SalvarLog("MontarGrupo", gloArquivoLog, "Resposta de contagem sem páginas numéricas: " + resposta);
  }
  if (faixa) {
    // Fim is exclusive: a range from 1 to 4 asks for pages 1, 2 and 3.
    for (long long p = faixa->Primeira; p < faixa->Fim; ++p) {
      const std::string pagina = PostarServicoConsulta(CorpoPaginaMarketing(consulta, p), kTimeoutMarketing);
      // A page that fails is left out, and the actions of the other pages are still offered.
      if (!RespostaOk(pagina)) continue;
      std::vector<std::string> ignorados;
      for (TAcaoMarketing& a : LerAcoesMarketing(pagina.substr(3), ignorados)) {
        g->cbxAcoes()->addItem(QString::fromStdString(a.Descricao));
        gloAcoesMarketing.push_back(std::move(a));
      }
      for (const std::string& item : ignorados)
        SalvarLog("MontarGrupo", gloArquivoLog, "Ação de marketing ignorada: " + item);
    }
    if (g->cbxAcoes()->count() > 0) {
      // Qt selects the first item added to an empty combo box by itself; this takes that selection
      // back so the operator has to choose.
      g->cbxAcoes()->setCurrentIndex(-1);
      g->cbxAcoes()->setEnabled(true);
    }
    return;
  }

  // Only a refusal that mentions the area code lets the operator go back and correct the number.
  // If the offer is declined, the last move is repeated as for other refusals.
  if (resposta.find("DDD") != std::string::npos) {
    espera.Encerrar();
    const bool voltar = PerguntarOperador(PerguntaSemPromocaoDDD(ddd, gloCaptionMsisdn), idInformacao);
    if (voltar) {
      // Back to the screen of the phone number and the CPF, once the move that built this
      // screen has returned.
      gloRecuoStatus = 1;
      // The button is the timer's context object, so the queued call is dropped if the button is
      // destroyed first.
      if (frmZaltorQZ) QTimer::singleShot(0, frmZaltorQZ->btnVoltar, [] { btnVoltarClick(); });
      return;
    }
  }
  espera.Encerrar();
  if (haMovimentoParaRepetir()) Repetir(true);
}

}  // namespace

TGrupoAcaoMarketing::TGrupoAcaoMarketing(QWidget* Container) : QWidget(Container) {
  setObjectName(QStringLiteral("pnlAcaoMarketing"));
  setAutoFillBackground(false);
  // Without a container the panel takes 600 by 300. The controls below are stacked, each placed
  // from the bottom of the one before, so their order matters.
  setGeometry(0, 0, Container ? Container->width() : 600, Container ? Container->height() : 300);
  lblLista_ = new QLabel(this);
  cbxAcoes_ = new QComboBox(this);
  lblCodigo_ = new QLabel(QStringLiteral("Código Promocional"), this);
  edtCodigo_ = new ui::MaskEdit(this);

  lblLista_->move(28, 5);
  lblLista_->adjustSize();
  cbxAcoes_->setObjectName(QStringLiteral("cbxAcaoMarketing"));
  // A width of 600 leaves 562 for the list; very narrow panels still get 50.
  cbxAcoes_->setGeometry(28, lblLista_->y() + lblLista_->height() + 3, std::max(width() - 28 - 10, 50),
                         cbxAcoes_->sizeHint().height());
  cbxAcoes_->setEditable(false);
  cbxAcoes_->setEnabled(false);
  lblCodigo_->move(28, cbxAcoes_->y() + cbxAcoes_->height() + 3);
  lblCodigo_->adjustSize();
  lblCodigo_->hide();
  edtCodigo_->setObjectName(QStringLiteral("edtCodigoPromocional"));
  edtCodigo_->setGeometry(28, lblCodigo_->y() + lblCodigo_->height() + 3, 150, edtCodigo_->sizeHint().height());
  edtCodigo_->setProperty("Tag", 0);
  // The index-data screen's click and right-click handlers.
  LigarEventosEdit(edtCodigo_, evClick | evMouseActivate);
  edtCodigo_->hide();
  // Upper case as typed.
  connect(edtCodigo_, &QLineEdit::textEdited, edtCodigo_, [e = edtCodigo_](const QString& t) {
    const QString maiusculo = t.toUpper();
    if (maiusculo == t) return;
    const int cursor = e->cursorPosition();
    e->setText(maiusculo);
    e->setCursorPosition(cursor);
  });
  connect(cbxAcoes_, &QComboBox::currentIndexChanged, this, [this] { AcaoMarketingChange(this); });
}

void AcaoMarketingChange(TGrupoAcaoMarketing* Grupo) {
  if (!Grupo) return;
  const int i = Grupo->cbxAcoes()->currentIndex();
  // The bounds test covers more than an empty selection (-1): while the list is being filled, the
  // first item is selected before its entry reaches gloAcoesMarketing, so index 0 arrives with
  // size 0 and the type is taken as 0.
  const int tipo = i >= 0 && i < static_cast<int>(gloAcoesMarketing.size())
                       ? gloAcoesMarketing[static_cast<std::size_t>(i)].Tipo
                       : 0;
  Grupo->edtCodigo()->setProperty("Tag", tipo);
  const bool mostrar = tipo == 1 || tipo == 2;
  Grupo->lblCodigo()->setVisible(mostrar);
  Grupo->edtCodigo()->setVisible(mostrar);
  // A code typed for the previous action must not be kept for the new one.
  Grupo->edtCodigo()->clear();
}

QWidget* MontarGrupoAcaoMarketing(const TGrupo& Grupo, QWidget* Container, const RepetirMovimento& Repetir) {
  auto* g = new TGrupoAcaoMarketing(Container);
  g->lblLista()->setText(QString::fromStdString("Lista de " + Grupo.LabelConsulta));
  g->lblLista()->adjustSize();
  g->show();

  // A query outside gloAcoesMarketingExigidas is passed over during a move without asking the
  // service; the panel is still returned, with its list empty and disabled.
  if (!consultaExigida(Grupo.Consulta) && haMovimentoParaRepetir()) {
    Repetir(true);
    return g;
  }
  carregarAcoes(g, Grupo, Repetir);
  return g;
}

void InstalarGrupoAcaoMarketing(RepetirMovimento Repetir) {
  gloConstrutoresGrupo()["ACAOMARKETING"] = [Repetir = std::move(Repetir)](const TGrupo& Grupo, int,
                                                                           QWidget* Container) {
    return MontarGrupoAcaoMarketing(Grupo, Container, Repetir);
  };
}

// Codigo is written only when the answer is true. The value is parsed wider than int and limited
// before the cast, so 2147483648 answers false instead of wrapping to a negative code.
bool CodigoAcaoMarketing(int Indice, int& Codigo) {
  if (Indice < 0 || Indice >= static_cast<int>(gloAcoesMarketing.size())) return false;
  const auto v = LerInteiro(gloAcoesMarketing[static_cast<std::size_t>(Indice)].Codigo);
  if (!v || *v < -2147483647LL || *v > 2147483647LL) return false;
  Codigo = static_cast<int>(*v);
  return true;
}
