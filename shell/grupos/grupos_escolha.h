#pragma once
// The three choice groups of the wizard ("RADIO", "CHECK", "MIX 1R..NC"): one control per
// option. Only the controls are built here; the main form's screen attaches the click handlers.
#include <QGroupBox>
#include <vector>

class QAbstractButton;
struct TGrupo;

// A radio group, a check group or a mixed box: one control per option, in option order. An
// option of a mixed box whose TipoMix is neither "RADIO" nor "CHECK" holds a hidden placeholder.
class TGrupoEscolha : public QGroupBox {
  Q_OBJECT
 public:
  enum class Tipo { Radio, Check, Misto };
  TGrupoEscolha(Tipo Tipo, const QString& Titulo, QWidget* parent);

  Tipo tipo() const { return tipo_; }
  int quantidade() const { return static_cast<int>(itens_.size()); }
  QWidget* item(int i) const;
  QAbstractButton* botao(int i) const;  // nullptr for a placeholder or outside the list

  void adicionarItem(QWidget* Item);
  // Checks or unchecks without a click; unchecking a radio item leaves its group without choice.
  void marcar(int i, bool Marcar);
  int selecionado() const;  // the first checked radio item, -1 for none

 signals:
  // The operator clicked control i.
  void clique(int Controle);

 private:
  Tipo tipo_;
  std::vector<QWidget*> itens_;
};

// Puts the builders of the three choice-group types into the table of group builders.
void InstalarGruposEscolha();
