#pragma once
// The controls of a wizard screen's groups. Every group is built into the screen area by
// MontarGrupo: the three choice groups here ("RADIO", "CHECK", "MIX 1R..NC"), the other types by
// the builders later modules put into gloConstrutoresGrupo. A type nobody builds is logged and
// leaves no control.
#include <QGroupBox>
#include <functional>
#include <map>
#include <string>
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

// The builder of one group type: creates the group's control inside Container (nullptr when the
// type builds none). Indice is the group's position on its screen.
using ConstrutorGrupo = std::function<QWidget*(const TGrupo& Grupo, int Indice, QWidget* Container)>;

// The builders of the group types other than the three choice groups, by type name in upper case.
std::map<std::string, ConstrutorGrupo>& gloConstrutoresGrupo();

// The group types the rules may name that need a builder from that table and have none.
std::vector<std::string> TiposGrupoSemConstrutor();

// Builds the group's control with Container as parent. Clears gloIndexacaoMassa and sets
// gloPermiteAvancar before the branch. The choice groups get their controls only: the click
// handlers are attached by the caller (a mixed box's first radio button is checked here, and the
// caller clicks it once the handler is attached).
QWidget* MontarGrupo(const TGrupo& Grupo, int Indice, QWidget* Container);
