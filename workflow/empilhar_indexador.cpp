/*
 * Computes where the indexing panel's controls go, which of them show, their Tab order and the
 * first focus, from the rules in DadosEmpilhamento. EmpilharIndexador runs through the rules in a
 * fixed order and lets Pilha stack each label and edit below the last. The order of the sections
 * matters: a later one may move a control that an earlier one placed, and each Tab placement
 * shifts the entries around it.
 */
#include "workflow/empilhar_indexador.h"

#include <algorithm>

using namespace indexador;

bool ModoInspecao(bool InspecaoOnline, int Etapa) { return InspecaoOnline && (Etapa == 1 || Etapa == 2); }

bool OperacaoAdicional(const std::string& TipoOperacao) { return TipoOperacao == "C" || TipoOperacao == "CP"; }

namespace {

// The panel's controls that take the focus, in the order they are created: the first Tab order.
constexpr int kFocaveis[] = {spnQuantidade,  edtAcesso,   btnIncluirAcesso, edtCpfCnpj,       edtRG,     edtProtocolo,
                             btnVerificar,   memListaAcessos, edtIMEI,      edtCodigoAgente,  cbxListaPDV, edtPromocao,
                             btnStatusInspecao, edtCodPDV, edtNomePDV,     edtAcesso2,       btnIncluirAcesso2, pnlTeclado};

// Holds the layout being built and the next free height. It keeps a reference to the input data,
// which must outlive it.
class Pilha {
 public:
  explicit Pilha(const DadosEmpilhamento& d) : d_(d) {
    r_.OrdemTab.assign(std::begin(kFocaveis), std::end(kFocaveis));
    // Widths are set before any placement because ao_lado derives a button's position from them.
    // The lines below replace this default for the controls that differ.
    for (int p : kFocaveis) r_.Controles[static_cast<std::size_t>(p)].Width = 150;
    c(spnQuantidade).Height = d.AlturaEdit;
    for (int p : {btnIncluirAcesso, btnVerificar, btnIncluirAcesso2}) {
      c(p).Width = d.AlturaEdit;
      c(p).Height = d.AlturaEdit;
    }
    c(memListaAcessos).Width = 200;
    c(lblMensagem) = {false, 10, 0, 340, 250, true};
    c(cbxListaPDV).Width = d.LarguraPainel - 10 - 10;
    c(btnStatusInspecao).Width = 120;
    c(btnStatusInspecao).Height = 21;
    c(pnlTeclado) = {d.LayoutQuiosque, 600, 55, 154, 205, true};
  }

  LugarControle& c(int p) { return r_.Controles[static_cast<std::size_t>(p)]; }
  // A label and its edit, one under the other, at the left margin.
  void empilhar(int rotulo, int edit) {
    posicionar(rotulo, d_.AlturaRotulo);
    posicionar(edit, d_.AlturaEdit);
  }
  // From 5, with a label of 13 and an edit of 21, the label lands at 5, the edit at 19 and the
  // next control at 41.
  void posicionar(int p, int alturaControle) {
    c(p).Top = cursor_;
    c(p).Left = 10;
    c(p).Visivel = true;
    cursor_ += alturaControle + 1;
  }
  // A button beside an edit: the edit's top, just after its right edge.
  void ao_lado(int botao, int edit, int espaco = 1) {
    // The edit must already be placed. With Left 10, Width 150 and espaco 1 the button starts at
    // 161; the cursor does not move, as both share a row.
    c(botao).Top = c(edit).Top;
    c(botao).Left = c(edit).Left + c(edit).Width + espaco;
    c(botao).Visivel = true;
  }
  // The focus order as the form's TabOrder property sets it: the control moves to that place of
  // the list (the last place when the number is beyond it), the others keep their sequence.
  void tab(int p, int ordem) {
    auto& o = r_.OrdemTab;
    // The control must be in the list, since erasing at end() is undefined. The limit is taken
    // after the removal: in A, B, C, moving A to 5 is cut to 2 and gives B, C, A.
    o.erase(std::find(o.begin(), o.end(), p));
    const auto n = static_cast<std::ptrdiff_t>(std::clamp(ordem, 0, static_cast<int>(o.size())));
    o.insert(o.begin() + n, p);
  }

  int cursor_ = 5;
  const DadosEmpilhamento& d_;
  Empilhamento r_;
};

}  // namespace

Empilhamento EmpilharIndexador(const DadosEmpilhamento& d) {
  Pilha p(d);
  const bool adicional = OperacaoAdicional(d.TipoOperacao);
  const bool inspecao = ModoInspecao(d.InspecaoOnline, d.Etapa);

  if (d.ExigeAcesso == 1) {
    if (!adicional) {
      p.empilhar(lblQuantidade, spnQuantidade);
      p.tab(spnQuantidade, 0);
    }
    p.empilhar(lblAcesso, edtAcesso);
    p.tab(edtAcesso, 1);
    if (!adicional) {
      p.ao_lado(btnIncluirAcesso, edtAcesso);
      p.tab(btnIncluirAcesso, 2);
    }
  }
  // Both 0 and 1 show the second access; other values leave it out. With it the quantity starts at
  // 2 and moves in steps of 2.
  if (d.ExigeAcesso2 == 0 || d.ExigeAcesso2 == 1) {
    p.empilhar(lblAcesso2, edtAcesso2);
    p.tab(edtAcesso2, 3);
    p.ao_lado(btnIncluirAcesso2, edtAcesso2);
    p.tab(btnIncluirAcesso2, 4);
    p.r_.QuantidadeMinima = 2;
    p.r_.IntervaloQuantidade = 2;
  }
  if (d.UsaIMEI) {
    p.empilhar(lblIMEI, edtIMEI);
    p.tab(edtIMEI, 2);
    // The button leaves its place beside edtAcesso, if it had one, and now serves the IMEI edit.
    p.ao_lado(btnIncluirAcesso, edtIMEI);
    p.tab(btnIncluirAcesso, 3);
  }
  if (d.ExigeCpfCnpj == 1) {
    p.empilhar(lblCpfCnpj, edtCpfCnpj);
    p.tab(edtCpfCnpj, 5);
  }
  if (d.ExigeRG == 1) {
    p.empilhar(lblRG, edtRG);
    p.tab(edtRG, 6);
  }
  if (adicional || d.ExigeProtocolo == 1) {
    p.empilhar(lblProtocolo, edtProtocolo);
    p.tab(edtProtocolo, 7);
    p.ao_lado(btnVerificar, edtProtocolo);
    p.tab(btnVerificar, 8);
  }
  // The list forms a second column at 220 and leaves the cursor alone.
  if (d.ExigeAcesso == 1 && !adicional) {
    LugarControle& rotulo = p.c(lblListaAcessos);
    rotulo.Visivel = true;
    rotulo.Top = 5;
    rotulo.Left = 220;
    LugarControle& lista = p.c(memListaAcessos);
    lista.Top = rotulo.Top + d.AlturaRotuloLista;
    lista.Left = rotulo.Left;
    // With a panel of 300 and a list label of 13, Top is 18 and the height 267; a panel that is
    // too low gives 0, not a negative height.
    lista.Height = std::max(0, d.AlturaPainel - lista.Top - 15);
    lista.Visivel = true;
    p.tab(memListaAcessos, 9);
  }
  if (adicional || inspecao) {
    LugarControle& m = p.c(lblMensagem);
    m.Top = 5;
    m.Left = 190;
    m.Visivel = true;
  }
  if (d.ExigePdvDig == 1) {
    p.empilhar(lblCodigoAgente, edtCodigoAgente);
    // This replaces the button's place beside the protocol edit when both rules apply.
    p.ao_lado(btnVerificar, edtCodigoAgente, 5);
    p.tab(btnVerificar, 7);
  }
  if (d.ExigePdvCom == 1) p.empilhar(lblListaPDV, cbxListaPDV);
  if (d.ExigeCodPromocao == 1) {
    p.empilhar(lblPromocao, edtPromocao);
    p.tab(edtPromocao, 5);
  }
  if (inspecao) {
    const LugarControle& lista = p.c(memListaAcessos);
    LugarControle& m = p.c(lblMensagem);
    // Overrides the 190 set above so that the message clears the list. With the list at 220, 200
    // wide, and a panel of 640, it starts at 421 and is 217 wide.
    m.Left = lista.Left + lista.Width + 1;
    m.Width = d.LarguraPainel - m.Left - 2;
    LugarControle& v = p.c(btnVerificar);
    // Under inspection the button gets a row of its own, whichever edit it stood beside, so this
    // must follow the ao_lado calls. With the cursor at 100 and a height of 21, it sits at 105 and
    // the status button at 132.
    v.Top = p.cursor_ + 5;
    p.cursor_ += v.Height + 1;
    v.Left = 40;
    v.Width = 120;
    v.Visivel = true;
    p.r_.LegendaVerificar = "Verificar";
    LugarControle& s = p.c(btnStatusInspecao);
    s.Top = p.cursor_ + 10;
    s.Left = 40;
    s.Habilitado = false;
    s.Visivel = d.VisualizaWeb;
    p.r_.LegendaStatusInspecao = "Status da Inspeção";
  }
  if (d.ValidaPDV > 0) {
    p.empilhar(lblCodPDV, edtCodPDV);
    p.tab(edtCodPDV, 6);
    p.posicionar(lblNomePDV, d.AlturaRotulo);
    LugarControle& nome = p.c(edtNomePDV);
    // Placed by hand at the cursor, which need not advance because nothing is stacked after it.
    nome.Top = p.cursor_;
    nome.Left = 10;
    nome.Visivel = true;
    p.tab(edtNomePDV, 7);
  }

  // A control takes the focus when it is shown and enabled.
  if (d.ExigeAcesso == 1 && p.c(edtAcesso).Visivel)
    p.r_.Foco = edtAcesso;
  else if (d.ExigeAcesso == 0 && p.c(edtCpfCnpj).Visivel)
    p.r_.Foco = edtCpfCnpj;
  // Foco keeps its initial value when neither test holds, for example with ExigeAcesso 0 and no
  // CPF/CNPJ asked for.
  return p.r_;
}
