/*
 * Builds option groups as Qt boxes and registers one builder for each of three group types. A
 * builder creates the box inside the container and the option controls inside the box, so Qt's
 * parent chain owns them and itens_ only points at them. An option's position in TGrupo is the
 * index used throughout, both for lookups and as the argument of clique. A click travels from the
 * button through a lambda to clique; marking from code does not take that path.
 */
#include "shell/grupos/grupos_escolha.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>

#include "shell/grupos/montar_grupo.h"
#include "workflow/telas.h"

namespace {

TGrupoEscolha* grupoItens(TGrupoEscolha::Tipo tipo, const TGrupo& grupo, QWidget* container) {
  auto* g = new TGrupoEscolha(tipo, QString::fromStdString(grupo.Titulo), container);
  for (const TOpcao& o : grupo.Opcoes) {
    QAbstractButton* b = tipo == TGrupoEscolha::Tipo::Radio ? static_cast<QAbstractButton*>(new QRadioButton(g))
                                                            : static_cast<QAbstractButton*>(new QCheckBox(g));
    b->setText(QString::fromStdString(o.Titulo));
    g->adicionarItem(b);
  }
  // Item 0 of a radio group starts selected; the layout pass records the choice.
  if (tipo == TGrupoEscolha::Tipo::Radio && g->quantidade() > 0) g->marcar(0, true);
  return g;
}

// Options "CHECK", "RADIO", "OUTRO", "RADIO" get indexes 0 to 3: index 2 is the hidden widget and
// index 1 is the radio button checked at the end.
TGrupoEscolha* grupoMisto(const TGrupo& grupo, QWidget* container) {
  auto* g = new TGrupoEscolha(TGrupoEscolha::Tipo::Misto, QString::fromStdString(grupo.Titulo), container);
  for (const TOpcao& o : grupo.Opcoes) {
    QWidget* item = nullptr;
    if (o.TipoMix == "RADIO") {
      item = new QRadioButton(QString::fromStdString(o.Titulo), g);
    } else if (o.TipoMix == "CHECK") {
      item = new QCheckBox(QString::fromStdString(o.Titulo), g);
    } else {
      // Keeps the later controls at their options' positions.
      item = new QWidget(g);
      item->hide();
    }
    // The items share one starting rectangle and overlap until a later layout moves them.
    item->setGeometry(6, 20, 250, 25);
    g->adicionarItem(item);
  }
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

QWidget* TGrupoEscolha::item(int i) const {
  return i >= 0 && i < quantidade() ? itens_[static_cast<std::size_t>(i)] : nullptr;
}

QAbstractButton* TGrupoEscolha::botao(int i) const { return qobject_cast<QAbstractButton*>(item(i)); }

void TGrupoEscolha::adicionarItem(QWidget* Item) {
  // Taken before push_back, so the first item gets 0. Placeholders use up an index too but have
  // nothing to connect.
  const int indice = quantidade();
  itens_.push_back(Item);
  if (auto* b = qobject_cast<QAbstractButton*>(Item))
    connect(b, &QAbstractButton::clicked, this, [this, indice] { emit clique(indice); });
}

void TGrupoEscolha::marcar(int i, bool Marcar) {
  QAbstractButton* b = botao(i);
  // A placeholder or an index outside the list gives null and is ignored. setChecked never emits
  // clicked, so clique stays silent here.
  if (!b || b->isChecked() == Marcar) return;
  if (!Marcar && b->autoExclusive()) {
    // An exclusive button cannot be unchecked on its own.
    b->setAutoExclusive(false);
    b->setChecked(false);
    // Restored so that the next choice unchecks its siblings again.
    b->setAutoExclusive(true);
    return;
  }
  b->setChecked(Marcar);
}

int TGrupoEscolha::selecionado() const {
  // The index counts all items: a check box at 0 and a checked radio button at 1 give 1.
  for (int i = 0; i < quantidade(); ++i)
    if (auto* r = qobject_cast<QRadioButton*>(item(i)); r && r->isChecked()) return i;
  return -1;
}

void InstalarGruposEscolha() {
  auto& construtores = gloConstrutoresGrupo();
  // Assignment by key means that installing twice replaces the builder instead of duplicating it.
  construtores["MIX 1R..NC"] = [](const TGrupo& Grupo, int, QWidget* Container) -> QWidget* {
    return grupoMisto(Grupo, Container);
  };
  construtores["RADIO"] = [](const TGrupo& Grupo, int, QWidget* Container) -> QWidget* {
    return grupoItens(TGrupoEscolha::Tipo::Radio, Grupo, Container);
  };
  construtores["CHECK"] = [](const TGrupo& Grupo, int, QWidget* Container) -> QWidget* {
    return grupoItens(TGrupoEscolha::Tipo::Check, Grupo, Container);
  };
}
