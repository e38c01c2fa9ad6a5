/*
 * Turns sizes and visibility flags into positions; nothing here touches a widget or keeps state
 * between calls. The fitting functions answer one entry per input, hidden ones included, so
 * callers can match results by index. The form layout is built in dependency order: the top
 * panels, the strip measured from the bottom, the scrolling area between them, then its columns
 * and the button row.
 */
#include "workflow/layout_assistente.h"

#include <algorithm>

#include "foundation/dialog_layout.h"

namespace {

// x * numerador / denominador, rounded halves to even: the form's percentages without the
// binary fractions that would move a half.
int R(int x, int numerador, int denominador) { return DividirArredondandoParaPar(x * numerador, denominador); }

}  // namespace

// For visible, hidden, visible the tops are 15, -1 and 40 and the height is 20 + 2 * 25 = 70. A
// hidden item takes no room, yet its height entry is still 25.
AjusteGrupo AjustarGrupoItens(const std::vector<bool>& Visiveis) {
  AjusteGrupo a;
  a.Topos.assign(Visiveis.size(), -1);
  a.Esquerdas.assign(Visiveis.size(), -1);
  a.Alturas.assign(Visiveis.size(), 25);
  int topo = 15;
  a.Altura = 20;
  for (std::size_t i = 0; i < Visiveis.size(); ++i) {
    if (!Visiveis[i]) continue;
    a.Topos[i] = topo;
    topo += 25;
    a.Altura += 25;
    a.Visivel = true;
  }
  return a;
}

AjusteGrupo AjustarGrupoMisto(const std::vector<ItemGrupo>& Controles) {
  AjusteGrupo a;
  a.Topos.assign(Controles.size(), -1);
  a.Esquerdas.assign(Controles.size(), -1);
  a.Altura = 25;
  int topo = -1;
  for (std::size_t i = 0; i < Controles.size(); ++i) {
    const ItemGrupo& c = Controles[i];
    a.Alturas.push_back(c.Altura);
    if (!c.Visivel) continue;
    // The step is the current control's own height, not the previous one's: visible heights 25 and
    // 40 give tops 20 and 60, and a box 25 + 65 = 90 high.
    topo = topo < 0 ? 20 : topo + c.Altura;
    a.Topos[i] = topo;
    if (c.Caixa) a.Esquerdas[i] = 15;
    a.Altura += c.Altura;
    a.Visivel = true;
  }
  return a;
}

std::vector<int> EmpilharGrupos(const std::vector<ComponenteTela>& Componentes) {
  std::vector<int> topos(Componentes.size(), 0);
  for (std::size_t k = 2; k < Componentes.size(); ++k) {
    // Stopping at 1 keeps the unsigned index from wrapping. With heights 100, 50, 30 (hidden) and
    // 40, component 2 gets top 55, and so does component 3, because the hidden one is skipped.
    for (std::size_t j = k - 1; j >= 1; --j)
      if (Componentes[j].Visivel) {
        topos[k] = topos[j] + Componentes[j].Altura + 5;
        break;
      }
  }
  return topos;
}

LayoutPrincipal CalcularLayoutPrincipal(const EntradaLayoutPrincipal& e) {
  LayoutPrincipal l;
  const int W = e.LarguraForm - 17;
  const int H = e.AlturaForm - 34;

  l.pnlCabecalho = {5, 5, W, R(H, 13, 100)};
  l.imgCliente = {0, 0, R(W, 7, 10), l.pnlCabecalho.Height};
  l.imgZaltor = {l.imgCliente.Width, 0, R(W, 3, 10), l.pnlCabecalho.Height};

  // Hiding the header only moves this panel up; its height doesn't change, so the scrolling area
  // gains the room.
  l.pnlInstrucoes.Top = e.CabecalhoVisivel ? l.pnlCabecalho.Top + l.pnlCabecalho.Height + 5 : 5;
  l.pnlInstrucoes.Left = 5;
  l.pnlInstrucoes.Height = R(H, 11, 100);
  l.pnlInstrucoes.Width = W;
  const int m = R(l.pnlInstrucoes.Width, 1, 100);
  l.lblInstrucoesCaption = {m, m, e.LarguraRotuloInstrucoes, 0};
  l.edtInstrucoesConteudo = {m + e.LarguraRotuloInstrucoes + m, m,
                             l.pnlInstrucoes.Width - e.LarguraRotuloInstrucoes - 3 * m, l.pnlInstrucoes.Height - 2 * m};

  l.pnlInformacoes.Left = 5;
  l.pnlInformacoes.Height = R(H, 8, 100);
  l.pnlInformacoes.Top = H - l.pnlInformacoes.Height - R(H, 4, 100) - 10;
  l.pnlInformacoes.Width = W;

  l.sbxCentral.Top = l.pnlInstrucoes.Top + l.pnlInstrucoes.Height + 5;
  l.sbxCentral.Left = 5;
  l.sbxCentral.Width = W;
  // For a form 634 high with its header, H is 600: instructions at 88, 66 high; information strip
  // at 518; this area starts at 159 and is 354 high.
  l.sbxCentral.Height = l.pnlInformacoes.Top - l.sbxCentral.Top - 5;

  // Control 0 in the left column at 60 % of the area, the others stacked in the right one at
  // 45.3 %. The two columns together are wider than the area: the right one is narrowed to what
  // is left, so that every group shows whole.
  const int centesimo = R(l.sbxCentral.Width, 1, 100);
  // Each control adds exactly one entry, which keeps Grupos[k - 1] valid. With an area 983 wide,
  // control 0 takes 600, control 1 starts at 605 and its 453 is cut to 378.
  for (std::size_t k = 0; k < e.ControlesTela.size(); ++k) {
    const ControleTelaLayout& c = e.ControlesTela[k];
    Retangulo g{c.Left, 0, c.Width, 0};
    if (c.Quadro) {
      g.Left = k == 0 ? 0 : (k == 1 ? l.Grupos[0].Width + 5 : l.Grupos[k - 1].Left);
      g.Width = k == 0 ? centesimo * 60 : R(centesimo, 453, 10);
      if (k > 0 && g.Left < l.sbxCentral.Width) g.Width = std::min(g.Width, l.sbxCentral.Width - g.Left);
    }
    l.Grupos.push_back(g);
  }

  // With the form 634 high, this base at 566 and a button of 25, the division is 18 / 4 = 4.5,
  // rounded to the even 4, so the buttons stand at 570.
  const int baseInformacoes = l.pnlInformacoes.Top + l.pnlInformacoes.Height;
  // (form height - bottom of the information strip) / 4 - button height / 2, in one division.
  l.TopoBotoes =
      DividirArredondandoParaPar(e.AlturaForm - baseInformacoes - 2 * e.AlturaBotaoSair, 4) + baseInformacoes;
  l.LeftSair = 5;
  l.LeftConfigurar = l.LeftSair + e.LarguraSair + 5;
  l.LeftRelatorio = l.LeftConfigurar + e.LarguraConfigurar + 5;
  l.LeftAvancar = e.LarguraForm - e.LarguraAvancar - 12;
  l.LeftVoltar = l.LeftAvancar - e.LarguraVoltar - 5;
  return l;
}
