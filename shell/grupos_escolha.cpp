/*
 * Turns one group of a wizard screen into a Qt control, chosen by the group's type text.
 * MontarGrupo resets two global flags, compares the type in upper case and builds the choice
 * groups here, while the remaining types go to the marketing builder or to a builder found in a
 * shared table, which has to be filled beforehand. Option controls are kept in option order, so
 * one index means the same option in the rules, in the item list and in the clique signal.
 */
#include "shell/grupos_escolha.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>
#include <algorithm>
#include <cctype>

#include "foundation/untSalvarLogTxt.h"
#include "shell/grupo_acao_marketing.h"
#include "workflow/assistente.h"
#include "workflow/telas.h"

namespace {

// Works byte by byte. The unsigned char parameter matters because toupper is undefined for
// negative values, which accented bytes give where char is signed.
std::string maiusculas(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

QString texto(const std::string& s) { return QString::fromStdString(s); }

TGrupoEscolha* grupoItens(TGrupoEscolha::Tipo tipo, const TGrupo& grupo, QWidget* container) {
  auto* g = new TGrupoEscolha(tipo, texto(grupo.Titulo), container);
  for (const TOpcao& o : grupo.Opcoes) {
    // Radio buttons with the same parent exclude one another by Qt's default, so g as parent is
    // what makes them one choice.
    QAbstractButton* b = tipo == TGrupoEscolha::Tipo::Radio ? static_cast<QAbstractButton*>(new QRadioButton(g))
                                                            : static_cast<QAbstractButton*>(new QCheckBox(g));
    b->setText(texto(o.Titulo));
    g->adicionarItem(b);
  }
  // Item 0 of a radio group starts selected; the layout pass records the choice.
  if (tipo == TGrupoEscolha::Tipo::Radio && g->quantidade() > 0) g->marcar(0, true);
  return g;
}

TGrupoEscolha* grupoMisto(const TGrupo& grupo, QWidget* container) {
  auto* g = new TGrupoEscolha(TGrupoEscolha::Tipo::Misto, texto(grupo.Titulo), container);
  for (const TOpcao& o : grupo.Opcoes) {
    QWidget* item = nullptr;
    if (o.TipoMix == "RADIO") {
      item = new QRadioButton(texto(o.Titulo), g);
    } else if (o.TipoMix == "CHECK") {
      item = new QCheckBox(texto(o.Titulo), g);
    } else {
      // Keeps the later controls at their options' positions.
      item = new QWidget(g);
      item->hide();
    }
    item->setGeometry(6, 20, 250, 25);
    g->adicionarItem(item);
  }
  // Checks the first radio button and stops: with CHECK, RADIO, RADIO item 1 is marked, and a box
  // without radio options keeps no mark.
  for (int i = 0; i < g->quantidade(); ++i)
    if (qobject_cast<QRadioButton*>(g->item(i))) {
      g->marcar(i, true);
      break;
    }
  return g;
}

}  // namespace

TGrupoEscolha::TGrupoEscolha(Tipo Tipo, const QString& Titulo, QWidget* parent)
    : QGroupBox(Titulo, parent), tipo_(Tipo) {
  setFocusPolicy(Qt::TabFocus);
}

// An index outside the list gives nullptr, so the -1 of selecionado can be passed on without a
// test.
QWidget* TGrupoEscolha::item(int i) const {
  return i >= 0 && i < quantidade() ? itens_[static_cast<std::size_t>(i)] : nullptr;
}

QAbstractButton* TGrupoEscolha::botao(int i) const { return qobject_cast<QAbstractButton*>(item(i)); }

void TGrupoEscolha::adicionarItem(QWidget* Item) {
  // The index is captured by value when the item is added, so items must not be reordered later. A
  // placeholder is no button and gets no connection, yet it uses up its index. Listening to
  // clicked rather than toggled keeps marcar from emitting clique.
  const int indice = quantidade();
  itens_.push_back(Item);
  if (auto* b = qobject_cast<QAbstractButton*>(Item))
    connect(b, &QAbstractButton::clicked, this, [this, indice] { emit clique(indice); });
}

void TGrupoEscolha::marcar(int i, bool Marcar) {
  QAbstractButton* b = botao(i);
  if (!b || b->isChecked() == Marcar) return;
  if (!Marcar && b->autoExclusive()) {
    // An exclusive button cannot be unchecked on its own.
    b->setAutoExclusive(false);
    b->setChecked(false);
    b->setAutoExclusive(true);
    return;
  }
  b->setChecked(Marcar);
}

int TGrupoEscolha::selecionado() const {
  for (int i = 0; i < quantidade(); ++i)
    if (auto* r = qobject_cast<QRadioButton*>(item(i)); r && r->isChecked()) return i;
  return -1;
}

std::map<std::string, ConstrutorGrupo>& gloConstrutoresGrupo() {
  // A static inside the function is created on first use, so registration does not depend on the
  // initialisation order of other modules.
  static std::map<std::string, ConstrutorGrupo> construtores;
  return construtores;
}

std::vector<std::string> TiposGrupoSemConstrutor() {
  static const char* const kTipos[] = {"LISTDOC",       "LISTMASSA", "FOTO",     "INDEXADOR",    "INDMASSA",
                                       "DIGITALIZADOR", "PAGINADOR", "DIGMASSA", "CLASSIFICADOR"};
  std::vector<std::string> faltam;
  const auto& construtores = gloConstrutoresGrupo();
  for (const char* tipo : kTipos) {
    // An entry holding an empty std::function counts as missing, since calling it would throw.
    const auto it = construtores.find(tipo);
    if (it == construtores.end() || !it->second) faltam.emplace_back(tipo);
  }
  return faltam;
}

QWidget* MontarGrupo(const TGrupo& Grupo, int Indice, QWidget* Container) {
  // Reset before the builder runs, so that a builder can override them, as the scanning screen
  // does with gloPermiteAvancar.
  gloIndexacaoMassa = false;
  gloPermiteAvancar = true;
  const std::string tipo = maiusculas(Grupo.Tipo);
  QWidget* controle = nullptr;
  if (tipo == "MIX 1R..NC") {
    controle = grupoMisto(Grupo, Container);
  } else if (tipo == "RADIO") {
    controle = grupoItens(TGrupoEscolha::Tipo::Radio, Grupo, Container);
  } else if (tipo == "CHECK") {
    controle = grupoItens(TGrupoEscolha::Tipo::Check, Grupo, Container);
  } else if (tipo == "ACAOMARKETING") {
    controle = MontarGrupoAcaoMarketing(Grupo, Container);
  } else {
    const auto& construtores = gloConstrutoresGrupo();
    const auto it = construtores.find(tipo);
    if (it == construtores.end() || !it->second) {
      SalvarLog("MontarGrupo", gloArquivoLog,
                "Tipo de grupo \"" + Grupo.Tipo + "\" sem construtor; o grupo " + std::to_string(Grupo.Codigo) +
                    " não foi montado.");
      return nullptr;
    }
    controle = it->second(Grupo, Indice, Container);
  }
  if (controle) {
    controle->setObjectName(QStringLiteral("grupo%1").arg(Indice));
    controle->show();
  }
  return controle;
}
