// The wizard screen's geometry as plain numbers: group fits, the stacking of the screen area and
// the main form's proportional layout at three sizes, with halves rounded to even.
#include "workflow/layout_assistente.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Visible items take 25-pixel slots from 15 down, and the height is 20 plus 25 for each visible
// item: three give tops 15, 40, 65 and height 95, two give 70. A hidden item gets top -1 and uses
// no slot, so in the second case the fourth item follows the second at 40. With nothing visible,
// or no items at all, the group itself is hidden at height 20.
TEST(LayoutAssistente, RadioAndCheckGroupsFitTheirVisibleItems) {
  struct Caso {
    std::vector<bool> visiveis;
    std::vector<int> topos;
    int altura;
    bool visivel;
  } casos[] = {
      {{true, true, true}, {15, 40, 65}, 95, true},
      {{false, true, false, true}, {-1, 15, -1, 40}, 70, true},
      {{false, false}, {-1, -1}, 20, false},
      {{}, {}, 20, false},
  };
  for (const Caso& c : casos) {
    const AjusteGrupo a = AjustarGrupoItens(c.visiveis);
    EXPECT_EQ(a.Topos, c.topos);
    EXPECT_EQ(a.Altura, c.altura);
    EXPECT_EQ(a.Visivel, c.visivel);
    // Hidden items get the height of 25 too, so this vector is as long as the input.
    EXPECT_EQ(a.Alturas, std::vector<int>(c.visiveis.size(), 25));
  }
}

// The box starts its controls at 20 and its height is 25 plus the heights of the visible ones: 25
// + 30 + 20 = 75 in the second case. The third field of a control asks for the indent, which gives
// left 15; a visible control without it gets left -1. A hidden control gets -1 for both values,
// whatever its indent says.
TEST(LayoutAssistente, MixedBoxesKeepTheirControlHeights) {
  struct Caso {
    std::vector<ItemGrupo> controles;
    std::vector<int> topos, esquerdas;
    int altura;
    bool visivel;
  } casos[] = {
      {{{true, 25, false}, {false, 25, false}, {true, 25, true}}, {20, -1, 45}, {-1, -1, 15}, 75, true},
      {{{true, 30, false}, {true, 20, true}}, {20, 40}, {-1, 15}, 75, true},
      {{{false, 25, true}}, {-1}, {-1}, 25, false},
  };
  for (const Caso& c : casos) {
    const AjusteGrupo a = AjustarGrupoMisto(c.controles);
    EXPECT_EQ(a.Topos, c.topos);
    EXPECT_EQ(a.Esquerdas, c.esquerdas);
    EXPECT_EQ(a.Altura, c.altura);
    EXPECT_EQ(a.Visivel, c.visivel);
  }
}

// Each group starts at the top of the one before plus its height plus 5: 0 + 60 + 5 = 65, then 65
// + 80 + 5 = 150. A hidden group still gets an entry, equal to the top the next one takes, so the
// result stays as long as the input and can be matched to the components by index.
TEST(LayoutAssistente, GroupsStackFivePixelsApartAndAHiddenOneLeavesNoGap) {
  struct Caso {
    std::vector<ComponenteTela> componentes;
    std::vector<int> topos;
  } casos[] = {
      {{{true, 200}, {true, 60}, {true, 80}, {true, 45}}, {0, 0, 65, 150}},
      // the group whose options are all hidden disappears: the ones below move up
      {{{true, 200}, {true, 60}, {false, 80}, {true, 45}, {true, 45}}, {0, 0, 65, 65, 115}},
      // component 0 stands in the other column and is never looked at
      {{{true, 300}, {false, 60}, {true, 45}, {true, 45}}, {0, 0, 0, 50}},
      {{{true, 300}}, {0}},
      {{}, {}},
  };
  for (const Caso& c : casos) EXPECT_EQ(EmpilharGrupos(c.componentes), c.topos);
}

// The area is the form width less 17, so 689 gives 672, and the two header images take 70 and 30
// percent of it. One percent of the area, rounded, is the step for the inner margins and columns:
// 6.72 goes to 7, so the label stands at 7, the text at 7 + 80 + 7 = 94, and the first group is 60
// x 7 = 420 wide. The second column begins 5 pixels after it.
TEST(LayoutAssistente, MainFormAtThreeSizes) {
  struct Caso {
    const char* nome;
    int largura, altura;
    Retangulo cabecalho, cliente, zaltor, instrucoes, rotulo, conteudo, informacoes, central;
    std::vector<Retangulo> grupos;
    // The left buttons run from 5, each 5 pixels after the one before: 5 + 80 + 5 = 90, then 90 +
    // 130 + 5 = 225. The right pair is set from the area's right edge: 5 + 672 - 90 = 587, then
    // 587 - 5 - 90 = 492.
    int topoBotoes, sair, configurar, relatorio, avancar, voltar;
  } casos[] = {
      {"design size",
       689,
       536,
       {5, 5, 672, 65},
       {0, 0, 470, 65},
       {470, 0, 202, 65},
       {5, 75, 672, 55},
       {7, 7, 80, 0},
       {94, 7, 571, 41},
       {5, 432, 672, 40},
       {5, 135, 672, 292},
       // 45.3 % would be 317; the right column is narrowed to what the area leaves
       {{0, 0, 420, 0}, {425, 0, 247, 0}, {425, 0, 247, 0}},
       476,  // (536 - 472 - 50) / 4 = 3.5 goes to 4
       5,
       90,
       225,
       587,
       492},
      {"small: halves go to the even neighbour",
       232,
       284,
       {5, 5, 215, 32},   // 32.5
       {0, 0, 150, 32},   // 150.5
       {150, 0, 64, 32},  // 64.5
       {5, 42, 215, 28},  // 27.5
       {2, 2, 80, 0},
       {84, 2, 129, 24},
       {5, 210, 215, 20},
       {5, 75, 215, 130},
       {{0, 0, 120, 0}, {125, 0, 90, 0}, {125, 0, 90, 0}},  // 2 x 45.3 = 90.6 goes to 91, then 215 - 125
       231,
       5,
       90,
       225,
       130,
       35},
      {"tall",
       517,
       1034,
       {5, 5, 500, 130},
       {0, 0, 350, 130},
       {350, 0, 150, 130},
       {5, 140, 500, 110},
       {5, 5, 80, 0},
       {90, 5, 405, 100},
       {5, 870, 500, 80},
       {5, 255, 500, 610},
       {{0, 0, 300, 0}, {305, 0, 195, 0}, {305, 0, 195, 0}},  // 5 x 45.3 = 226.5 goes to 226, then 500 - 305
       958,                                                   // 8.5 goes to 8
       5,
       90,
       225,
       415,
       320},
  };
  for (const Caso& c : casos) {
    EntradaLayoutPrincipal e;
    e.LarguraForm = c.largura;
    e.AlturaForm = c.altura;
    e.LarguraRotuloInstrucoes = 80;
    e.AlturaBotaoSair = 25;
    e.LarguraSair = 80;
    e.LarguraConfigurar = 130;
    e.LarguraRelatorio = 130;
    e.LarguraAvancar = 90;
    e.LarguraVoltar = 90;
    // Three choice groups: the first fills the left column, and the other two share the right one,
    // with the same left and width.
    e.ControlesTela = {{true, 0, 0}, {true, 0, 0}, {true, 0, 0}};
    const LayoutPrincipal l = CalcularLayoutPrincipal(e);
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(l.pnlCabecalho, c.cabecalho);
    EXPECT_EQ(l.imgCliente, c.cliente);
    EXPECT_EQ(l.imgZaltor, c.zaltor);
    EXPECT_EQ(l.pnlInstrucoes, c.instrucoes);
    EXPECT_EQ(l.lblInstrucoesCaption, c.rotulo);
    EXPECT_EQ(l.edtInstrucoesConteudo, c.conteudo);
    EXPECT_EQ(l.pnlInformacoes, c.informacoes);
    EXPECT_EQ(l.sbxCentral, c.central);
    EXPECT_EQ(l.Grupos, c.grupos);
    EXPECT_EQ(l.TopoBotoes, c.topoBotoes);
    EXPECT_EQ(l.LeftSair, c.sair);
    EXPECT_EQ(l.LeftConfigurar, c.configurar);
    EXPECT_EQ(l.LeftRelatorio, c.relatorio);
    EXPECT_EQ(l.LeftAvancar, c.avancar);
    EXPECT_EQ(l.LeftVoltar, c.voltar);
  }
}

// Every control of the screen area counts when the groups get their columns: a group after a
// panel (the customer-data screen's index panel fills the area) stands right of it, never over it.
TEST(LayoutAssistente, EveryControlOfTheScreenAreaCountsForTheColumns) {
  // In a control the first field tells a choice group from a panel, then come its left and width.
  // A panel keeps both; a choice group's own values are replaced, as with the 8 and 30 of the
  // second case. From the third control on, a group takes the left of the control before it, which
  // is why the fourth case ends at 12.
  struct Caso {
    const char* nome;
    std::vector<ControleTelaLayout> controles;
    std::vector<Retangulo> esperado;
  } casos[] = {
      {"a panel filling the area, then a check group",
       {{false, 0, 662}, {true, 0, 100}},
       {{0, 0, 662, 0}, {667, 0, 317, 0}}},
      {"a panel, then two groups stacked in the right column",
       {{false, 0, 662}, {true, 8, 30}, {true, 0, 30}},
       {{0, 0, 662, 0}, {667, 0, 317, 0}, {667, 0, 317, 0}}},
      {"a narrow panel leaves room for the group beside it",
       {{false, 0, 300}, {true, 0, 30}},
       {{0, 0, 300, 0}, {305, 0, 317, 0}}},
      {"a group, then a panel, then a group under the panel's left",
       {{true, 0, 10}, {false, 12, 200}, {true, 0, 30}},
       {{0, 0, 420, 0}, {12, 0, 200, 0}, {12, 0, 317, 0}}},
      {"choice groups only",
       {{true, 0, 10}, {true, 0, 10}, {true, 0, 10}},
       {{0, 0, 420, 0}, {425, 0, 237, 0}, {425, 0, 237, 0}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EntradaLayoutPrincipal e;
    // The step is again 7, so a right-hand group wants 7 x 45.3 = 317. After a 300-wide panel
    // there is room for that, but after a 420-wide group it is cut to 662 - 425 = 237. Beside a
    // panel that fills the area nothing is left to cut to, and it keeps 317.
    e.LarguraForm = 679;  // the main form at its design size: a screen area 662 wide
    e.AlturaForm = 536;
    e.ControlesTela = c.controles;
    EXPECT_EQ(CalcularLayoutPrincipal(e).Grupos, c.esperado);
  }
}

TEST(LayoutAssistente, WithoutTheHeaderTheInstructionsMoveToTheTop) {
  EntradaLayoutPrincipal e;
  e.LarguraForm = 689;
  e.AlturaForm = 536;
  e.CabecalhoVisivel = false;
  const LayoutPrincipal l = CalcularLayoutPrincipal(e);
  EXPECT_EQ(l.pnlInstrucoes.Top, 5);
  EXPECT_EQ(l.sbxCentral.Top, 65);
  // The information panel stays at 432 whether or not the header shows, so the central area gains
  // the header's 65 pixels and its gap of 5: 362 high instead of 292.
  EXPECT_EQ(l.sbxCentral.Height, 432 - 65 - 5);
  EXPECT_TRUE(l.Grupos.empty());
}

}  // namespace
