#pragma once
// The marketing-action group ("ACAOMARKETING"): a panel filling the screen area with, in this
// order, the label "Lista de " + LabelConsulta, the list of the actions the query service offers
// for the customer's area code, the label "Código Promocional" and the promotional-code edit,
// whose Tag (property "Tag") holds the chosen action's type. The screen validation reads the list
// and the edit; the group is the first of its screen.
#include <QWidget>

#include "shell/botoes_assistente.h"

class QComboBox;
class QLabel;
struct TGrupo;
namespace ui {
class MaskEdit;
}

class TGrupoAcaoMarketing : public QWidget {
 public:
  explicit TGrupoAcaoMarketing(QWidget* Container);

  QLabel* lblLista() const { return lblLista_; }
  QComboBox* cbxAcoes() const { return cbxAcoes_; }
  QLabel* lblCodigo() const { return lblCodigo_; }
  ui::MaskEdit* edtCodigo() const { return edtCodigo_; }

 private:
  QLabel* lblLista_;
  QComboBox* cbxAcoes_;
  QLabel* lblCodigo_;
  ui::MaskEdit* edtCodigo_;
};

// The group's builder (MontarGrupo's "ACAOMARKETING" branch): the controls, then the list loaded
// from the query service for this station's open package. Answers the panel. A screen with
// nothing to choose from repeats the last move with Repetir.
QWidget* MontarGrupoAcaoMarketing(const TGrupo& Grupo, QWidget* Container, const RepetirMovimento& Repetir);

// Puts the builder of type "ACAOMARKETING" into the table of group builders, repeating moves
// with Repetir.
void InstalarGrupoAcaoMarketing(RepetirMovimento Repetir = RepetirUltimoMovimento);

// The code of the marketing action at position Indice of the group's list (gloAcoesMarketing),
// which the screen validation writes to the package; false when there is no such action or its
// code is not a whole number.
bool CodigoAcaoMarketing(int Indice, int& Codigo);

// The list's change handler: the edit's Tag takes the chosen action's type; the label and the
// edit show for types 1 and 2, and the edit is emptied.
void AcaoMarketingChange(TGrupoAcaoMarketing* Grupo);
