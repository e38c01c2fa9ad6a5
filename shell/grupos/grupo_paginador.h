#pragma once
// The page-count group "PAGINADOR": one line per document of the request with a check box
// (tag 10), a two-digit page count (mask "99;0;_", tag = the document's line) and a label with the
// title, the maximum pages and "Obrigatório"/"Opcional"; in kiosk layout a keypad beside it. Its
// document list and its work on this station's page rows are the engine's
// (workflow/contagem_paginas.h). The keypad also serves the index-data group.
#include <QLabel>
#include <QWidget>
#include <vector>

#include "workflow/contagem_paginas.h"

class QCheckBox;
struct TGrupo;
namespace ui {
class MaskEdit;
}

// The on-screen keypad: eleven 50-pixel buttons in a telephone layout read from the top (7 8 9,
// 4 5 6, 1 2 3, 0 and "BackSpace" as wide as two buttons), font Arial 12; each digit button has its
// digit as tag, "BackSpace" -1; every click is TecladoClick. The panel is 154 x 205.
QWidget* MontarTecladoNumerico(QWidget* Pai, int Left, int Top);
// Types the key of a keypad button's tag into the control that has the focus: 0-9 a digit, -1
// BackSpace; any other tag nothing.
void TecladoClick(int Tag);

// A check box and its label of the page-count screen, the count edit between them.
class TGrupoPaginador : public QWidget {
  Q_OBJECT
 public:
  explicit TGrupoPaginador(QWidget* Pai);

  struct Linha {
    QCheckBox* Caixa = nullptr;
    ui::MaskEdit* Quantidade = nullptr;
    QLabel* Rotulo = nullptr;
    int Codigo = 0;
    int Maximo = 0;
    bool Obrigatorio = false;
  };
  std::vector<Linha> Linhas;
  QWidget* Teclado = nullptr;
};

// Puts the builder of type "PAGINADOR" into the table of group builders.
void InstalarGrupoPaginador();
// The builder MontarGrupo calls for this type; nullptr when nothing is to be shown.
QWidget* MontarGrupoPaginador(const TGrupo& Grupo, int Indice, QWidget* Container);

// Change handler of the page-count screen's check boxes (tag 10).
void DocumentoChange(TGrupoPaginador* Grupo, int Linha);
// The page-count edit's exit: checks the typed count against the document's maximum and its
// obligation, and adds or deletes the document's page rows to match it.
void EditExitContagemPaginas(TGrupoPaginador* Grupo, int Linha);
