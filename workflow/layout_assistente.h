#pragma once
// Geometry of the wizard's screen as plain numbers: re-fitting one group to its visible items,
// re-stacking the groups of the screen area, and the main form's proportional layout. Values are
// rounded to the nearest integer, halves to even. The widgets only apply what these answer.
#include <vector>

struct Retangulo {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const Retangulo&) const = default;
};

// ---- Re-fitting a group
struct ItemGrupo {
  bool Visivel = true;
  int Altura = 25;
  bool Caixa = false;  // a check box of a mixed box
};
struct AjusteGrupo {
  std::vector<int> Topos;      // the top of every item; a hidden item keeps -1
  std::vector<int> Esquerdas;  // mixed box: 15 for a visible check box, -1 where the left stays
  std::vector<int> Alturas;    // the item heights after the fit
  int Altura = 0;              // the group's height
  bool Visivel = false;        // false when no item is visible
};
// A radio group or check group: every item 25 high, the visible ones from top 15 down, the group
// 20 plus their heights high.
AjusteGrupo AjustarGrupoItens(const std::vector<bool>& Visiveis);
// A mixed box: the controls keep their heights, the visible ones from top 20 down, each lower by
// its own height; check boxes go to left 15; the box is 25 plus their heights high.
AjusteGrupo AjustarGrupoMisto(const std::vector<ItemGrupo>& Controles);

// ---- Re-stacking the screen area's components (visible, height): components 0 and 1 at top 0
// (they stand in two columns), every later one 5 below the nearest visible one before it, looking
// back no further than component 1, or at top 0 when none of those is visible.
struct ComponenteTela {
  bool Visivel = true;
  int Altura = 0;
};
std::vector<int> EmpilharGrupos(const std::vector<ComponenteTela>& Componentes);

// ---- The main form's layout (its resize handler)
// A control of the screen area, in the area's order.
struct ControleTelaLayout {
  bool Quadro = false;  // a group box, radio group or check group: the layout gives it its column
  int Left = 0;         // where it stands and how wide it is (kept for any other control)
  int Width = 0;
};
struct EntradaLayoutPrincipal {
  int LarguraForm = 0;  // outer size of the form
  int AlturaForm = 0;
  bool CabecalhoVisivel = true;  // hidden in the kiosk layout
  int LarguraRotuloInstrucoes = 0;
  int AlturaBotaoSair = 0;
  int LarguraSair = 0;
  int LarguraConfigurar = 0;
  int LarguraRelatorio = 0;
  int LarguraAvancar = 0;
  int LarguraVoltar = 0;
  std::vector<ControleTelaLayout> ControlesTela;  // every control of the screen area
};
struct LayoutPrincipal {
  Retangulo pnlCabecalho, imgCliente, imgZaltor;
  Retangulo pnlInstrucoes, lblInstrucoesCaption, edtInstrucoesConteudo;  // the label: left and top only
  Retangulo pnlInformacoes, sbxCentral;
  // Left and width of every control of the screen area. A group box, radio group or check group k
  // (counting every control) stands at 0 for k = 0, right of control 0 for k = 1, under control
  // k - 1 for later ones, 60 % of the area wide for k = 0 and 45.3 % otherwise; one that starts
  // inside the area never reaches past its right edge. Other controls keep their places.
  std::vector<Retangulo> Grupos;
  int TopoBotoes = 0;
  int LeftSair = 0, LeftConfigurar = 0, LeftRelatorio = 0, LeftAvancar = 0, LeftVoltar = 0;
};
LayoutPrincipal CalcularLayoutPrincipal(const EntradaLayoutPrincipal& Entrada);
