/*
 * Checks the indexing form's layout calculation as plain data, without building a window. A table
 * of cases starts from one common input, changes a few fields and calls EmpilharIndexador once per
 * case. The result is compared first as the exact set of visible controls, then by positions,
 * focus, captions and Tab order where a case has its own check. Rules common to all cases, such as
 * the size of the Tab order, are verified in the loop after the table. A second test covers the
 * two predicates for inspection stages and additional operations.
 */
#include "workflow/empilhar_indexador.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace indexador;

namespace {

// Labels 13 high, edits 21 high, a panel of 760 x 400: the stacking cursor starts at 5 and a label
// and its edit take 13 + 1 + 21 + 1 = 36 pixels.
DadosEmpilhamento base() {
  // The requirement flags keep their struct defaults, and those defaults must show no control. The
  // stage 3 case relies on this: it sets only the inspection fields and expects an empty set.
  DadosEmpilhamento d;
  d.TipoOperacao = "N";
  d.TipoCanal = "";
  d.LarguraPainel = 760;
  d.AlturaPainel = 400;
  d.AlturaRotulo = 13;
  d.AlturaEdit = 21;
  d.AlturaRotuloLista = 13;
  return d;
}

// Returning a set makes the comparison exact but independent of order, so a control shown by
// mistake fails a case just as a missing one does.
std::set<int> visiveis(const Empilhamento& e) {
  std::set<int> r;
  for (int p = 0; p < kQuantidadeControles; ++p)
    if (e.Controles[static_cast<std::size_t>(p)].Visivel) r.insert(p);
  return r;
}

// The Tab order of the shown controls only.
std::vector<int> ordemVisivel(const Empilhamento& e) {
  std::vector<int> r;
  for (int p : e.OrdemTab)
    if (e.Controles[static_cast<std::size_t>(p)].Visivel) r.push_back(p);
  return r;
}

// Returns a reference into e, so e must outlive its use. The index must be a real control; Foco
// can be -1 and must not be passed here unchecked.
const LugarControle& lugar(const Empilhamento& e, int p) { return e.Controles[static_cast<std::size_t>(p)]; }

// One row of the table: preparar edits a fresh base input, esperados is the complete set of
// visible controls, and conferir holds the extra checks or is null when visibility alone matters.
struct Caso {
  const char* nome;
  std::function<void(DadosEmpilhamento&)> preparar;
  std::set<int> esperados;
  std::function<void(const Empilhamento&)> conferir;
};

}  // namespace

TEST(EmpilharIndexador, OperationTypesChannelsInspectionKioskAndImeiModes) {
  const std::vector<Caso> casos = {
      {"person with accesses and CPF",
       [](DadosEmpilhamento& d) {
         d.ExigeAcesso = 1;
         d.ExigeCpfCnpj = 1;
       },
       {lblQuantidade, spnQuantidade, lblAcesso, edtAcesso, btnIncluirAcesso, lblCpfCnpj, edtCpfCnpj, lblListaAcessos,
        memListaAcessos},
       [](const Empilhamento& e) {
         // Each pair advances the cursor by 36: the labels stand at 5, 41 and 77, and their edits
         // 14 lower at 19, 55 and 91.
         EXPECT_EQ(lugar(e, lblQuantidade).Top, 5);
         EXPECT_EQ(lugar(e, spnQuantidade).Top, 19);
         EXPECT_EQ(lugar(e, lblAcesso).Top, 41);
         EXPECT_EQ(lugar(e, edtAcesso).Top, 55);
         EXPECT_EQ(lugar(e, btnIncluirAcesso).Top, 55);
         EXPECT_EQ(lugar(e, btnIncluirAcesso).Left, 161);
         EXPECT_EQ(lugar(e, btnIncluirAcesso).Width, 21);
         EXPECT_EQ(lugar(e, edtCpfCnpj).Top, 91);
         EXPECT_EQ(lugar(e, lblListaAcessos).Left, 220);
         EXPECT_EQ(lugar(e, memListaAcessos).Top, 18);
         // The list starts at 5 + 13 = 18, with no one-pixel gap, and is 367 high, so it ends at
         // 385, 15 pixels above the panel's bottom.
         EXPECT_EQ(lugar(e, memListaAcessos).Height, 400 - 18 - 15);
         // The focus goes to the access edit even though the quantity spin comes before it in the
         // Tab order.
         EXPECT_EQ(e.Foco, edtAcesso);
         EXPECT_EQ(ordemVisivel(e), (std::vector<int>{spnQuantidade, edtAcesso, btnIncluirAcesso, edtCpfCnpj,
                                                       memListaAcessos}));
         EXPECT_EQ(e.QuantidadeMinima, 1);
       }},
      {"additional submission C: access edit only, protocol with verify button, message label",
       [](DadosEmpilhamento& d) {
         d.TipoOperacao = "C";
         d.ExigeAcesso = 1;
       },
       {lblAcesso, edtAcesso, lblProtocolo, edtProtocolo, btnVerificar, lblMensagem},
       [](const Empilhamento& e) {
         // With no quantity pair above it, the access pair takes the first place (5 and 19) and
         // the protocol the second (41 and 55).
         EXPECT_EQ(lugar(e, edtAcesso).Top, 19);
         EXPECT_EQ(lugar(e, edtProtocolo).Top, 55);
         EXPECT_EQ(lugar(e, btnVerificar).Top, 55);
         EXPECT_EQ(lugar(e, btnVerificar).Left, 161);
         EXPECT_EQ(lugar(e, lblMensagem).Left, 190);
         EXPECT_EQ(lugar(e, lblMensagem).Top, 5);
         EXPECT_EQ(lugar(e, lblMensagem).Width, 340);
         // The button is visible here, but the layout supplies a caption for it only in inspection
         // mode.
         EXPECT_TRUE(e.LegendaVerificar.empty());
       }},
      {"additional submission CP behaves as C", [](DadosEmpilhamento& d) { d.TipoOperacao = "CP"; },
       {lblProtocolo, edtProtocolo, btnVerificar, lblMensagem}, nullptr},
      {"second access not required still shows its edit and button; spin minimum 2",
       [](DadosEmpilhamento& d) {
         d.ExigeAcesso = 1;
         // Zero means different things for the two accesses: it hides the first, as the promotion
         // case shows, but the second is hidden only at -1 in these cases. Reducing the value to a
         // yes or no would lose that difference.
         d.ExigeAcesso2 = 0;
       },
       {lblQuantidade, spnQuantidade, lblAcesso, edtAcesso, btnIncluirAcesso, lblAcesso2, edtAcesso2, btnIncluirAcesso2,
        lblListaAcessos, memListaAcessos},
       [](const Empilhamento& e) {
         EXPECT_EQ(lugar(e, edtAcesso2).Top, 91);
         EXPECT_EQ(lugar(e, btnIncluirAcesso2).Left, 161);
         EXPECT_EQ(e.QuantidadeMinima, 2);
         // With the second access shown, the quantity starts at 2 and moves in steps of 2.
         EXPECT_EQ(e.IntervaloQuantidade, 2);
       }},
      {"second access not said (-1) stays hidden",
       [](DadosEmpilhamento& d) {
         d.ExigeAcesso = 1;
         d.ExigeAcesso2 = -1;
       },
       {lblQuantidade, spnQuantidade, lblAcesso, edtAcesso, btnIncluirAcesso, lblListaAcessos, memListaAcessos},
       [](const Empilhamento& e) { EXPECT_EQ(e.QuantidadeMinima, 1); }},
      {"IMEI mode: the add button stands beside the IMEI edit",
       [](DadosEmpilhamento& d) {
         d.ExigeAcesso = 1;
         d.UsaIMEI = true;
       },
       {lblQuantidade, spnQuantidade, lblAcesso, edtAcesso, btnIncluirAcesso, lblIMEI, edtIMEI, lblListaAcessos,
        memListaAcessos},
       [](const Empilhamento& e) {
         EXPECT_EQ(lugar(e, edtIMEI).Top, 91);
         EXPECT_EQ(lugar(e, btnIncluirAcesso).Top, 91);
         EXPECT_EQ(lugar(e, btnIncluirAcesso).Left, 161);
         // The add button follows the IMEI edit in the Tab order as well as on the screen, so the
         // operator reaches it after the last field of the entry.
         EXPECT_EQ(ordemVisivel(e), (std::vector<int>{spnQuantidade, edtAcesso, edtIMEI, btnIncluirAcesso,
                                                       memListaAcessos}));
       }},
      {"RG and protocol required",
       [](DadosEmpilhamento& d) {
         d.ExigeRG = 1;
         d.ExigeProtocolo = 1;
       },
       {lblRG, edtRG, lblProtocolo, edtProtocolo, btnVerificar},
       [](const Empilhamento& e) {
         EXPECT_EQ(lugar(e, edtRG).Top, 19);
         EXPECT_EQ(lugar(e, edtProtocolo).Top, 55);
         EXPECT_EQ(e.Foco, -1);
       }},
      {"retailer channel: agent code with the verify button 5 pixels away, then the list",
       [](DadosEmpilhamento& d) {
         d.TipoOperacao = "G";
         d.TipoCanal = "V";
         d.ExigePdvDig = 1;
         d.ExigePdvCom = 1;
       },
       {lblCodigoAgente, edtCodigoAgente, btnVerificar, lblListaPDV, cbxListaPDV},
       [](const Empilhamento& e) {
         EXPECT_EQ(lugar(e, edtCodigoAgente).Top, 19);
         EXPECT_EQ(lugar(e, btnVerificar).Top, 19);
         // The gap is wider here: 165 against 161 for the buttons beside edits in the other cases.
         EXPECT_EQ(lugar(e, btnVerificar).Left, 165);
         EXPECT_EQ(lugar(e, cbxListaPDV).Top, 55);
         EXPECT_EQ(lugar(e, cbxListaPDV).Width, 760 - 10 - 10);
       }},
      {"promotion and CPF share the same focus place; company without access gets the focus on CNPJ",
       [](DadosEmpilhamento& d) {
         d.ExigeAcesso = 0;
         d.ExigeCpfCnpj = 1;
         d.ExigeCodPromocao = 1;
       },
       {lblCpfCnpj, edtCpfCnpj, lblPromocao, edtPromocao},
       [](const Empilhamento& e) {
         EXPECT_EQ(e.Foco, edtCpfCnpj);
         // Focus and Tab order are decided separately: the promotion edit is the first stop, yet
         // the focus starts on the CPF/CNPJ edit.
         EXPECT_EQ(ordemVisivel(e), (std::vector<int>{edtPromocao, edtCpfCnpj}));
       }},
      {"inspection mode: verify button below the fields, status button only with web view",
       [](DadosEmpilhamento& d) {
         d.ExigeAcesso = 1;
         d.ExigeCpfCnpj = 1;
         d.InspecaoOnline = true;
         d.Etapa = 1;
         d.VisualizaWeb = true;
       },
       {lblQuantidade, spnQuantidade, lblAcesso, edtAcesso, btnIncluirAcesso, lblCpfCnpj, edtCpfCnpj, lblListaAcessos,
        memListaAcessos, lblMensagem, btnVerificar, btnStatusInspecao},
       [](const Empilhamento& e) {
         EXPECT_EQ(lugar(e, lblMensagem).Left, 421);
         EXPECT_EQ(lugar(e, lblMensagem).Width, 760 - 421 - 2);
         // Three pairs were stacked, so the cursor stands at 5 + 3 * 36 = 113, and both buttons
         // are placed from there: 118 for this one and 145 for the status button.
         EXPECT_EQ(lugar(e, btnVerificar).Top, 113 + 5);
         EXPECT_EQ(lugar(e, btnVerificar).Left, 40);
         EXPECT_EQ(lugar(e, btnVerificar).Width, 120);
         EXPECT_EQ(lugar(e, btnStatusInspecao).Top, 113 + 22 + 10);
         // The status button is shown but starts disabled, so visibility alone does not tell
         // whether it can be pressed.
         EXPECT_FALSE(lugar(e, btnStatusInspecao).Habilitado);
         EXPECT_EQ(e.LegendaVerificar, "Verificar");
         EXPECT_EQ(e.LegendaStatusInspecao, "Status da Inspeção");
       }},
      {"inspection mode without web view hides the status button",
       [](DadosEmpilhamento& d) {
         d.InspecaoOnline = true;
         d.Etapa = 2;
       },
       {lblMensagem, btnVerificar}, nullptr},
      {"stage 3 is no inspection", [](DadosEmpilhamento& d) {
         // The on-line flag is not enough by itself; the stage must be 1 or 2 as well.
         d.InspecaoOnline = true;
         d.Etapa = 3;
       },
       {}, [](const Empilhamento& e) { EXPECT_TRUE(e.LegendaVerificar.empty()); }},
      {"kiosk layout shows the keypad at the right",
       [](DadosEmpilhamento& d) {
         d.LayoutQuiosque = true;
         d.ExigeCpfCnpj = 1;
       },
       {lblCpfCnpj, edtCpfCnpj, pnlTeclado},
       [](const Empilhamento& e) {
         EXPECT_EQ(lugar(e, pnlTeclado).Left, 600);
         EXPECT_EQ(lugar(e, pnlTeclado).Top, 55);
         EXPECT_EQ(lugar(e, pnlTeclado).Width, 154);
         EXPECT_EQ(lugar(e, pnlTeclado).Height, 205);
       }},
      {"point-of-sale check: code, then its name under it",
       [](DadosEmpilhamento& d) {
         d.ExigeCpfCnpj = 1;
         d.ValidaPDV = 30;
       },
       {lblCpfCnpj, edtCpfCnpj, lblCodPDV, edtCodPDV, lblNomePDV, edtNomePDV},
       [](const Empilhamento& e) {
         EXPECT_EQ(lugar(e, edtCodPDV).Top, 55);
         // The name takes a full place of its own, so its label starts at 77, directly after the
         // code's pair.
         EXPECT_EQ(lugar(e, lblNomePDV).Top, 77);
         EXPECT_EQ(lugar(e, edtNomePDV).Top, 91);
         EXPECT_EQ(ordemVisivel(e), (std::vector<int>{edtCpfCnpj, edtCodPDV, edtNomePDV}));
       }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    DadosEmpilhamento d = base();
    c.preparar(d);
    const Empilhamento e = EmpilharIndexador(d);
    EXPECT_EQ(visiveis(e), c.esperados);
    // An empty std::function throws when called, so cases with a null check must be skipped here.
    if (c.conferir) c.conferir(e);
    // Every control that takes the focus is in the Tab order exactly once.
    std::vector<int> ordem = e.OrdemTab;
    std::sort(ordem.begin(), ordem.end());
    EXPECT_EQ(std::adjacent_find(ordem.begin(), ordem.end()), ordem.end());
    // Hidden controls keep their place in the Tab order, so the size is 18 even in the case that
    // shows nothing. Together with the duplicate check, this proves 18 distinct entries.
    EXPECT_EQ(ordem.size(), 18u);
  }
}

TEST(EmpilharIndexador, InspectionModeAndAdditionalOperations) {
  EXPECT_TRUE(ModoInspecao(true, 1));
  EXPECT_TRUE(ModoInspecao(true, 2));
  EXPECT_FALSE(ModoInspecao(true, 0));
  EXPECT_FALSE(ModoInspecao(false, 1));
  EXPECT_TRUE(OperacaoAdicional("C"));
  EXPECT_TRUE(OperacaoAdicional("CP"));
  // The comparison is case-sensitive: a lower-case "c" is not an additional operation.
  EXPECT_FALSE(OperacaoAdicional("c"));
  EXPECT_FALSE(OperacaoAdicional("G"));
}
