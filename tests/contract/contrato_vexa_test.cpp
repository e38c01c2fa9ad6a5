// The contract form offscreen: its terms and controls, the control handlers, the page navigation
// with the required-field checks, and the preview step.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QToolButton>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "contract/controles_contrato.h"
#include "contract/untContratoVexa.h"
#include "foundation/untDialog.h"
#include "foundation/untSalvarLogTxt.h"
#include "foundation/windows1252.h"
#include "platform/pdf/page_renderer.h"
#include "platform/ui/mask_edit.h"
#include "tests/support/respondedor_dialogo.h"
#include "tests/support/temp_dir.h"
#include "tests/workflow/captura_tela.h"
#include "tools/contract-templates/contract_templates.h"

namespace ct = contract_templates;

namespace {

using Valores = std::vector<std::pair<const char*, const char*>>;

// Valid data for every page of each kind, page by page.
const std::vector<Valores>& DadosValidos(int tipo) {
  // The outer index is the kind and the next one the page, so the position of each row is its
  // meaning. A kind added to kTiposContrato without a row here would get an empty page list, and
  // PreencherTudo would then fill nothing for it. Within a page the pairs are applied from top to
  // bottom. Postcodes come in two shapes because the edits carry two masks: "01310100" for kinds 0
  // and 3, "01.310-100" for kinds 2 and 4.
  static const std::vector<Valores> dados[kTiposContrato] = {
      {{{"a1Text3", "52998224725"},
        {"taText2", "01-02-1980"},
        {"taCheck_Box1", "X"},
        {"taText1", "FULANO DE TAL"},
        {"taText4", "123456"},
        {"taText5", "SSP"},
        {"taText13", "01310100"},
        {"taText9", "RUA DAS FLORES"},
        {"edtEnderecoNumero", "10"},
        {"taText10", "CENTRO"},
        {"taText11", "SAO PAULO"},
        {"taText12", "SP"},
        {"taText17", "BRASILEIRA"}},
       {{"taCheck_Box3", "X"}},
       {{"taText21", "(11)1234-5678"}, {"taText22", "MARCA X"}, {"taText24", "PLANO A"}},
       {{"taCheck_Box26", "X"}},
       {{"taText82", "LOJA 1"}, {"taText84", "VENDEDOR"}, {"taText83", "L001"}}},
      {{{"p1Text2", "52998224725"}, {"tpText1", "FULANO"}}},
      {{{"t1Text3", "52998224725"}, {"ttText1", "CEDENTE"}, {"ttText4", "123"}, {"ttText31", "SSP"}},
       {{"t1Text7", "11144477735"},
        {"ttText17", "05-06-1970"},
        {"ttCheck_Box14", "X"},
        {"ttText6", "CESSIONARIA"},
        {"ttText14", "01.310-100"},
        {"ttText11", "AV PAULISTA"},
        {"edtNumero", "1000"},
        {"ttText12", "BELA VISTA"},
        {"ttText13", "SAO PAULO SP"},
        {"ttText16", "BRASILEIRA"}},
       {{"ttText21", "(11)9876-5432"}, {"ttText22", "123456"}, {"ttText23", "APARELHO"}},
       {{"ttText24", "LOJA"}, {"ttText26", "VENDEDOR"}, {"ttText25", "L1"}}},
      {{{"f1Text3", "52998224725"},
        {"afText2", "01-02-1980"},
        {"afCheck_Box2", "X"},
        {"afText1", "FULANA"},
        {"afText4", "123456"},
        {"afText5", "SSP"},
        {"afText13", "01310100"},
        {"afText9", "RUA A"},
        {"edtEnderecoNumeroFixa", "1"},
        {"afText10", "CENTRO"},
        {"afText11", "SAO PAULO"},
        {"afText12", "SP"},
        {"afText17", "BRASILEIRA"},
        {"afText79", "01310100"},
        {"afText75", "RUA B"},
        {"edtEnderecoNumeroFixaC", "2"},
        {"afText76", "CENTRO"},
        {"afText77", "SAO PAULO"},
        {"afText78", "SP"},
        {"afText74", "01310100"},
        {"afText70", "RUA C"},
        {"edtEnderecoNumeroFixaI", "3"},
        {"afText71", "CENTRO"},
        {"afText72", "SAO PAULO"},
        {"afText73", "SP"}},
       {{"afCheck_Box3", "X"}},
       {{"afText21", "(11)3333-4444"}, {"afText22", "MARCA"}, {"afText23", "PLANO FIXO"}},
       {{"afCheck_Box24", "X"}},
       {{"afText82", "LOJA"}, {"afText84", "VENDEDOR"}, {"afText83", "L1"}}},
      {{{"n1Text3", "52998224725"}, {"tfText1", "CEDENTE"}, {"tfText4", "123"}, {"tfText31", "SSP"}},
       {{"n1Text7", "11144477735"},
        {"tfText17", "05-06-1970"},
        {"tfCheck_Box13", "X"},
        {"tfText6", "CESSIONARIO"},
        {"tfText14", "01.310-100"},
        {"tfText11", "AV PAULISTA"},
        {"edtNumeroFixa", "1000"},
        {"tfText12", "BELA VISTA"},
        {"tfText13", "SAO PAULO SP"},
        {"tfText16", "BRASILEIRA"}},
       {{"tfText21", "(11)9876-5432"}, {"tfText22", "123456"}},
       {{"tfText24", "LOJA"}, {"tfText26", "VENDEDOR"}, {"tfText25", "L1"}}},
  };
  // The index is not checked, so tipo must lie in 0 to kTiposContrato - 1. The returned reference
  // points into the static table and stays good for the whole run, which lets callers loop over
  // one page of it directly.
  return dados[tipo];
}

// Sets a control's value: an edit's text, a list's chosen item (added when missing), "X" ticks a
// box by a click and "" clears it by a click.
void Definir(TfrmContratoVexa& f, const QString& nome, const QString& valor) {
  // A wrong name ends only this helper: a gtest ASSERT returns from the function it stands in, so
  // the calling test is marked failed but goes on with its next line.
  QWidget* w = f.Controle(nome);
  ASSERT_NE(w, nullptr) << nome.toStdString();
  // The mask edit must be tried before QLineEdit. It is a QLineEdit too, so with the two branches
  // swapped the value would go in through setText instead of setMaskedText.
  if (auto* m = qobject_cast<ui::MaskEdit*>(w)) {
    m->setMaskedText(valor);
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->setText(valor);
  } else if (auto* l = qobject_cast<QComboBox*>(w)) {
    // An empty value means "nothing chosen", which a QComboBox expresses as index -1. Going
    // through the branch below would add an empty item and select that.
    if (valor.isEmpty()) {
      l->setCurrentIndex(-1);
    } else {
      // findText gives -1 for an absent text. The item is then appended first, so the test data
      // does not depend on what the form's lists hold; the added item stays in the list
      // afterwards.
      if (l->findText(valor) < 0) l->addItem(valor);
      l->setCurrentIndex(l->findText(valor));
    }
  } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
    // The click happens only when the state differs from the wanted one, so the form's click
    // handler runs but a box already right is not toggled. With "X" on a clear box, false != true
    // clicks; on a ticked box, true != true is false and nothing happens.
    if (c->isChecked() != !valor.isEmpty()) c->click();
  }
}

// Fixture that replaces the modal dialogs by a recorder and gives each test its own folder, log
// file and empty table of contract routines. Several tests loop over cases within one fixture
// object, so messages pile up across passes unless the loop clears them.
class ContratoVexa : public ::testing::Test {
 protected:
  void SetUp() override {
    gloArquivoLog = dir.file("zaltor.log");
    // The table is global, so it is emptied on both sides of a test: a routine left by an earlier
    // test would hide the "not installed" path that MissingStepsPlanChoiceAndWaitPanel looks for.
    RotinasContrato() = {};
    // Every dialog is answered at once with "mrOk", so nothing waits for a user. The lambda holds
    // this, which is why TearDown has to take it out before the fixture goes away.
    DefinirRespondedorDialogo([this](const PedidoDialogo& pedido) {
      mensagens.push_back(pedido.Mensagem);
      pedidos.push_back(pedido);
      // The hook runs after the request is recorded and before the answer is given, the moment at
      // which a real dialog would be on the screen.
      if (aoMostrar) aoMostrar();
      return std::string("mrOk");
    });
  }
  void TearDown() override {
    DefinirRespondedorDialogo(nullptr);
    // Tests install lambdas that capture their own local variables by reference. Those are gone by
    // now, so the table must not keep them for the next test.
    RotinasContrato() = {};
    gloArquivoLog.clear();
  }

  // Builds and shows a form of the given kind. The form takes its kind from the global, so that
  // has to be set before construction. Showing it matters because the tests ask for visible
  // controls and move the focus. The caller owns the form.
  std::unique_ptr<TfrmContratoVexa> Criar(int tipo) {
    gloTipoContrato = tipo;
    auto f = std::make_unique<TfrmContratoVexa>();
    f->show();
    return f;
  }
  // Pagina indexes the data table unchecked and must be a page the kind has there. Controls are
  // found by name, so the page need not be the one shown.
  void PreencherPagina(TfrmContratoVexa& f, int tipo, int pagina) {
    for (const auto& [nome, valor] : DadosValidos(tipo)[pagina])
      Definir(f, QString::fromLatin1(nome), QString::fromUtf8(valor));
  }
  // Fills pages that are not yet reached as well. Tests then spoil one value, knowing that every
  // other required value is in place.
  void PreencherTudo(TfrmContratoVexa& f, int tipo) {
    for (std::size_t p = 0; p < DadosValidos(tipo).size(); ++p) PreencherPagina(f, tipo, static_cast<int>(p));
  }
  // Forward until page Pagina, with no message on the way.
  void IrPara(TfrmContratoVexa& f, int pagina) {
    // Each pass clicks forward once and requires a gain of exactly one page. From page 0 to page 3
    // that is three clicks. If a check refused to let go of the page, the loop would not end
    // without the assertion below, which returns and prints the last message.
    while (f.PaginaAtiva() < pagina) {
      const int antes = f.PaginaAtiva();
      f.imgAvancarHOClick();
      ASSERT_EQ(f.PaginaAtiva(), antes + 1) << (mensagens.empty() ? std::string() : mensagens.back());
    }
    // Messages recorded before the call count too, so a caller that has provoked one must clear
    // the list before moving on.
    ASSERT_TRUE(mensagens.empty());
  }
  // The log is written in Windows-1252, while the literals in the tests are UTF-8. Without the
  // conversion, a search for a text such as "não" would miss.
  std::string Log() { return windows1252ToUtf8(readFileBytes(gloArquivoLog)); }

  TempDir dir;
  // The texts alone, so that a test can compare the whole list at once. It grows in step with
  // pedidos, which keeps caption, buttons and icon; a loop that reads pedidos[0] has to clear
  // both.
  std::vector<std::string> mensagens;
  std::vector<PedidoDialogo> pedidos;
  // Empty unless a test sets it. It may capture local variables, so the test that sets it also
  // resets it before they go out of scope.
  std::function<void()> aoMostrar;
};

// Asks whether the control would show if its window did, taking hidden parents into account. A
// control on a tab page that is not current therefore counts as not visible.
bool Visivel(QWidget* w) { return w->isVisibleTo(w->window()); }

}  // namespace

// Forward through every page of every kind with valid data: titles, the D/H/HO images, the
// preview on the last page (kind 1 at once), back from page 1 and from the last page.
TEST_F(ContratoVexa, ForwardThroughEveryPageOfEachKind) {
  for (int tipo = 0; tipo < kTiposContrato; ++tipo) {
    SCOPED_TRACE("tipo " + std::to_string(tipo));
    auto f = Criar(tipo);
    // All terms exist in every form; this proves that exactly the one of the chosen kind is shown.
    for (int t = 0; t < kTiposContrato; ++t) EXPECT_EQ(Visivel(f->Termo(t)), t == tipo);
    EXPECT_EQ(f->TermoVisivel()->objectName().toStdString(), NomeTermo(tipo));
    // With the tab bar hidden a page cannot be picked by its tab, so the required-field checks
    // behind the forward image are not bypassed that way.
    EXPECT_FALSE(f->TermoVisivel()->tabBar()->isVisible());
    PreencherTudo(*f, tipo);
    const auto& paginas = PaginasTermo(tipo);
    // For kind 1, with its single page, this is 0: the loop below then expects forward and back
    // both in their D form and the preview in its H form on the very first page.
    const int ultima = static_cast<int>(paginas.size()) - 1;
    for (int p = 0; p <= ultima; ++p) {
      SCOPED_TRACE("pagina " + std::to_string(p));
      EXPECT_EQ(f->PaginaAtiva(), p);
      EXPECT_EQ(f->lblTitulo->text().toStdString(), paginas[p].Titulo);
      EXPECT_EQ(f->TermoVisivel()->tabText(p).toStdString(), paginas[p].Titulo);
      // H and D are the two faces of one button: H where the action is possible, D where it is
      // not. The paired expectations use opposite conditions, so showing both or neither fails.
      EXPECT_EQ(Visivel(f->imgAvancarH), p < ultima);
      EXPECT_EQ(Visivel(f->imgAvancarD), p == ultima);
      // The HO image belongs to the mouse being over the button. No enter event is sent in this
      // test, so it must stay hidden even though its click handler is called.
      EXPECT_FALSE(Visivel(f->imgAvancarHO));
      EXPECT_EQ(Visivel(f->imgVoltarH), p > 0);
      EXPECT_EQ(Visivel(f->imgVoltarD), p == 0);
      EXPECT_EQ(Visivel(f->imgVisualizarH), p == ultima);
      EXPECT_EQ(Visivel(f->imgVisualizarD), p < ultima);
      SalvarCapturaTela(f.get(), "contrato-tipo" + std::to_string(tipo) + "-pagina" + std::to_string(p));
      // The handler is called directly, on the last page too, where it must leave the page alone
      // and raise no message.
      f->imgAvancarHOClick();
      EXPECT_TRUE(mensagens.empty()) << (mensagens.empty() ? "" : mensagens.front());
    }
    EXPECT_EQ(f->PaginaAtiva(), ultima);  // forward on the last page does nothing
    // A one-page kind has nothing to go back to, and paginas[ultima - 1] would read index -1.
    if (ultima == 0) continue;
    // Back from the last page keeps the preview.
    f->imgVoltarHOClick();
    EXPECT_EQ(f->PaginaAtiva(), ultima - 1);
    EXPECT_EQ(f->lblTitulo->text().toStdString(), paginas[ultima - 1].Titulo);
    // During the way forward the preview was available on the last page only. Here the page is
    // ultima - 1 and it is still available: what counts is that the last page has been reached,
    // not which page is shown.
    EXPECT_TRUE(Visivel(f->imgVisualizarH));
    EXPECT_TRUE(Visivel(f->imgAvancarH));
    EXPECT_FALSE(Visivel(f->imgAvancarD));
    while (f->PaginaAtiva() > 1) f->imgVoltarHOClick();
    // The loop above stops on page 1, so this click is the step from 1 to 0, the one that must
    // turn the back image from H to D.
    f->imgVoltarHOClick();
    EXPECT_EQ(f->PaginaAtiva(), 0);
    EXPECT_FALSE(Visivel(f->imgVoltarH));
    EXPECT_TRUE(Visivel(f->imgVoltarD));
    EXPECT_TRUE(Visivel(f->imgVisualizarH));
    f->imgVoltarHOClick();  // back on page 0 does nothing
    EXPECT_EQ(f->PaginaAtiva(), 0);
  }
}

namespace {

// The wording shared by most required-field messages, with the field's label in quotes:
// Atributo("UF") gives O atributo "UF" é de preenchimento obrigatório. Changing the sentence in
// the form means changing it here.
std::string Atributo(const char* nome) { return std::string("O atributo \"") + nome + "\" é de preenchimento obrigatório."; }
const char* const kCpfOuCnpj = "O atributo \"CPF\" ou o atributo \"CNPJ\" é de preenchimento obrigatório.";
const char* const kNumeroAcesso = "Favor informar o número do acesso.";

using Mudanca = std::function<void(TfrmContratoVexa&)>;

// The returned function keeps the pointer, not a copy of the name, and runs long after this call.
// The argument must therefore be a string literal or something that lives as long; the same holds
// for the functions below that take names.
Mudanca Vazio(const char* nome) {
  return [nome](TfrmContratoVexa& f) { Definir(f, QString::fromLatin1(nome), QString()); };
}
Mudanca Valor(const char* nome, const char* valor) {
  return [nome, valor](TfrmContratoVexa& f) { Definir(f, QString::fromLatin1(nome), QString::fromUtf8(valor)); };
}
// Clears a box without its click handler (a click on a ticked exclusive box keeps it ticked).
Mudanca Desmarcar(const char* nome) {
  return [nome](TfrmContratoVexa& f) { f.Caixa(QString::fromLatin1(nome))->setChecked(false); };
}
// Goes through the box's click handler, so the edit tied to the box is switched as well. Clicking
// "taCheck_Box5" enables "taText19" and leaves it blank, which is just the situation the
// access-number check must refuse.
Mudanca Clicar(const char* nome) {
  return [nome](TfrmContratoVexa& f) { f.Caixa(QString::fromLatin1(nome))->click(); };
}
Mudanca Juntas(std::initializer_list<Mudanca> passos) {
  // The steps are copied into a vector because the array behind an initializer_list dies with the
  // calling expression, whereas the returned function runs later. They run in the order given.
  std::vector<Mudanca> lista(passos);
  return [lista](TfrmContratoVexa& f) {
    for (const auto& p : lista) p(f);
  };
}

// One required-field case: starting from valid data of the kind, the change is applied on the
// given page, and the next forward click must show exactly this message.
struct CasoObrigatorio {
  int tipo;
  int pagina;
  Mudanca mudanca;
  std::string mensagem;
  const char* foco;  // nullptr: the focus stays where it was
};

// Snapshot for a before-and-after comparison. The first loop records text and tick of every
// control of the term, the second whether each is enabled, so a check that quietly clears, ticks
// or disables something makes the two snapshots differ.
std::vector<std::pair<std::string, std::string>> Estado(const TfrmContratoVexa& f) {
  std::vector<std::pair<std::string, std::string>> r;
  for (const auto& c : f.ControlesTermo()) r.emplace_back(c.Nome, c.Texto + (c.Marcado ? "[X]" : ""));
  for (const QString& nome : f.NomesControles(f.Tipo()))
    r.emplace_back(nome.toStdString(), f.Controle(nome)->isEnabled() ? "on" : "off");
  return r;
}

}  // namespace

// Each required-field check failing alone: its message, its focus (or none), the page and every
// control unchanged.
TEST_F(ContratoVexa, EachRequiredFieldCheckFailingAlone) {
  // Each row spoils one thing in otherwise valid data, so no other check can answer first. "52998"
  // has 5 of the 11 CPF digits and counts as missing, with the same message as an empty edit. To
  // reach the company checks the CPF is emptied first: "11222" then asks for the CNPJ, while the
  // full "11222333000181" gets past that and asks for the legal representative. The row with three
  // blanks in "edtEnderecoNumero" shows that spaces do not count as content.
  const std::vector<CasoObrigatorio> casos = {
      // kind 0, customer page
      {0, 0, Valor("a1Text3", "52998"), kCpfOuCnpj, "a1Text3"},
      {0, 0, Vazio("a1Text3"), kCpfOuCnpj, "a1Text3"},
      {0, 0, Vazio("taText2"), Atributo("Data de Nascimento"), "taText2"},
      {0, 0, Desmarcar("taCheck_Box1"), Atributo("Sexo"), nullptr},
      {0, 0, Juntas({Vazio("a1Text3"), Valor("a2Text3", "11222")}), Atributo("CNPJ"), "a2Text3"},
      {0, 0, Juntas({Vazio("a1Text3"), Valor("a2Text3", "11222333000181")}), Atributo("Responsável Legal"), "taText7"},
      {0, 0, Vazio("taText1"), Atributo("Nome/R. Social"), "taText1"},
      {0, 0, Vazio("taText4"), Atributo("Identidade/Insc. Estadual"), "taText4"},
      {0, 0, Vazio("taText5"), Atributo("Orgão Exp."), "taText5"},
      {0, 0, Vazio("taText13"), Atributo("CEP"), "taText13"},
      {0, 0, Vazio("taText9"), Atributo("Endereço"), "taText9"},
      {0, 0, Valor("edtEnderecoNumero", "   "), Atributo("Número"), "edtEnderecoNumero"},
      {0, 0, Vazio("taText10"), Atributo("Bairro"), "taText10"},
      {0, 0, Vazio("taText11"), Atributo("Município"), "taText11"},
      {0, 0, Vazio("taText12"), Atributo("UF"), "taText12"},
      {0, 0, Vazio("taText17"), Atributo("Nacionalidade"), "taText17"},
      // kind 0, services, devices, payment
      {0, 1, Desmarcar("taCheck_Box3"), "É obrigatória a marcação de pelo menos um tipo de serviço.", nullptr},
      {0, 1, Clicar("taCheck_Box12"), "Favor informar qual é o outro tipo de serviço solicitado.", "taText18"},
      {0, 1, Clicar("taCheck_Box5"), kNumeroAcesso, "taText19"},
      {0, 1, Clicar("taCheck_Box6"), kNumeroAcesso, "taText20"},
      {0, 2, Vazio("taText21"), kNumeroAcesso, "taText21"},
      {0, 2, Vazio("taText22"), "Favor informar a \"Marca/Modelo\".", "taText22"},
      {0, 2, Vazio("taText24"), "Favor informar o \"Plano de Serviço\".", "taText24"},
      {0, 3, Clicar("taCheck_Box22"), "Favor informar o endereço eletrônico.", "taText81"},
      {0, 3, Desmarcar("taCheck_Box26"), "O atributo \"Data de Vencimento\" é de marcação obrigatória.", nullptr},
      // kind 2
      {2, 0, Vazio("t1Text3"), kCpfOuCnpj, "t1Text3"},
      {2, 0, Juntas({Vazio("t1Text3"), Valor("t2Text3", "112")}), Atributo("CNPJ"), "t2Text3"},
      {2, 0, Juntas({Vazio("t1Text3"), Valor("t2Text3", "11222333000181")}), Atributo("Representante Legal"),
       "ttText2"},
      {2, 0, Vazio("ttText1"), Atributo("Nome/R. Social"), "ttText1"},
      {2, 0, Vazio("ttText4"), Atributo("Identidade/Insc. Estadual"), "ttText4"},
      {2, 0, Vazio("ttText31"), Atributo("Orgão Expedidor"), "ttText31"},
      {2, 1, Valor("t1Text7", "1114447"), kCpfOuCnpj, "t1Text7"},
      {2, 1, Vazio("ttText17"), Atributo("Data de Nascimento"), "ttText17"},
      {2, 1, Desmarcar("ttCheck_Box14"), Atributo("Sexo"), nullptr},
      {2, 1, Juntas({Vazio("t1Text7"), Valor("t2Text7", "11222333000181")}), Atributo("Representante Legal"),
       "ttText10"},
      {2, 1, Vazio("ttText6"), Atributo("Nome/R. Social"), "ttText6"},
      {2, 1, Vazio("ttText14"), Atributo("CEP"), "ttText14"},
      {2, 1, Vazio("ttText11"), Atributo("End. de Cobrança"), "ttText11"},
      {2, 1, Vazio("edtNumero"), Atributo("Número"), "edtNumero"},
      {2, 1, Vazio("ttText12"), Atributo("Bairro"), "ttText12"},
      {2, 1, Vazio("ttText13"), Atributo("Município/UF"), "ttText13"},
      {2, 1, Vazio("ttText16"), Atributo("Nacionalidade"), "ttText16"},
      {2, 2, Vazio("ttText21"), Atributo("Número do Acesso Móvel (linha)"), "ttText21"},
      {2, 2, Vazio("ttText22"), Atributo("Número da Conta"), "ttText22"},
      {2, 2, Vazio("ttText23"), Atributo("Marca/Modelo da Estação Móvel"), "ttText23"},
      // kind 3
      {3, 0, Vazio("f1Text3"), kCpfOuCnpj, "f1Text3"},
      {3, 0, Desmarcar("afCheck_Box2"), Atributo("Sexo"), nullptr},
      {3, 0, Juntas({Vazio("f1Text3"), Valor("f2Text3", "11222333000181")}), Atributo("Responsável Legal"), "afText7"},
      {3, 0, Vazio("afText5"), Atributo("Orgão Exp."), "afText5"},
      {3, 0, Vazio("afText79"), Atributo("CEP"), "afText79"},
      {3, 0, Vazio("edtEnderecoNumeroFixaC"), Atributo("Número"), "edtEnderecoNumeroFixaC"},
      {3, 0, Vazio("afText76"), Atributo("Bairro"), "afText76"},
      {3, 0, Vazio("afText70"), Atributo("Endereço"), "afText70"},
      {3, 0, Vazio("afText73"), Atributo("UF"), "afText73"},
      {3, 1, Desmarcar("afCheck_Box3"), "É obrigatória a marcação de pelo menos um tipo de serviço.", nullptr},
      {3, 1, Clicar("ckbOutros"), "Favor informar qual é o outro tipo de serviço solicitado.", "afText18"},
      {3, 1, Clicar("afCheck_Box16"), kNumeroAcesso, "afText19"},
      {3, 1, Clicar("afCheck_Box18"), kNumeroAcesso, "afText20"},
      {3, 2, Vazio("afText21"), kNumeroAcesso, "afText21"},
      {3, 2, Vazio("afText22"), "Favor informar a \"Marca/Modelo\".", "afText22"},
      {3, 2, Vazio("afText23"), "Favor informar o \"Plano de Serviço\".", "afText23"},
      {3, 3, Clicar("afCheck_Box22"), "Favor informar o endereço eletrônico.", "afText81"},
      {3, 3, Desmarcar("afCheck_Box24"), "O atributo \"Data de Vencimento\" é de marcação obrigatória.", nullptr},
      // kind 4
      {4, 0, Vazio("n1Text3"), kCpfOuCnpj, "n1Text3"},
      {4, 0, Juntas({Vazio("n1Text3"), Valor("n2Text3", "11222333000181")}), Atributo("Representante Legal"),
       "tfText2"},
      {4, 0, Vazio("tfText31"), Atributo("Orgão Expedidor"), "tfText31"},
      {4, 1, Vazio("tfText17"), Atributo("Data de Nascimento"), "tfText17"},
      {4, 1, Juntas({Vazio("n1Text7"), Valor("n2Text7", "1122")}), Atributo("CNPJ"), "n2Text7"},
      {4, 1, Vazio("tfText14"), Atributo("CEP"), "tfText14"},
      {4, 1, Vazio("tfText13"), Atributo("Município/UF"), "tfText13"},
      {4, 2, Vazio("tfText21"), Atributo("Número do Acesso Móvel (linha)"), "tfText21"},
      {4, 2, Vazio("tfText22"), Atributo("Número da Conta"), "tfText22"},
  };
  for (std::size_t i = 0; i < casos.size(); ++i) {
    const CasoObrigatorio& caso = casos[i];
    SCOPED_TRACE("caso " + std::to_string(i) + ": tipo " + std::to_string(caso.tipo) + " página " +
                 std::to_string(caso.pagina) + ", " + caso.mensagem);
    // A new form for every case, because the change, the page and the focus of one case would
    // otherwise carry over into the next.
    auto f = Criar(caso.tipo);
    PreencherTudo(*f, caso.tipo);
    // The change comes after the walk to the page, so what is spoiled can only stop the forward
    // click under test.
    IrPara(*f, caso.pagina);
    caso.mudanca(*f);
    mensagens.clear();
    // The focus starts on a control of the page that the check does not name.
    QWidget* neutro = nullptr;
    for (const QString& nome : f->NomesControles(caso.tipo)) {
      QWidget* w = f->Controle(nome);
      // Being visible to the form limits the search to the page shown. Leaving out the expected
      // target makes the focus assertion meaningful: the focus has to travel from here to there,
      // or stay here when the case names no control.
      if (w->isVisibleTo(f.get()) && w->isEnabled() &&
          (!caso.foco || nome != QLatin1String(caso.foco))) {
        neutro = w;
        break;
      }
    }
    ASSERT_NE(neutro, nullptr);
    neutro->setFocus();
    // focusWidget() reports the form's own focus child, which does not need the window to be
    // active. If the focus did not arrive here, the comparison after the click would prove
    // nothing.
    ASSERT_EQ(f->focusWidget(), neutro);
    // Taken after the change and right before the click, so the comparison measures the check
    // alone.
    const auto antes = Estado(*f);
    f->imgAvancarHOClick();
    // Exactly one message: the checks stop at the first failure. It is an ASSERT because the next
    // lines read index 0.
    ASSERT_EQ(mensagens.size(), 1u);
    EXPECT_EQ(mensagens[0], caso.mensagem);
    EXPECT_EQ(pedidos[0].Caption, "Zaltor QZ - Atenção");
    EXPECT_EQ(pedidos[0].Botoes, std::vector<TBotaoDialogo>{bdOk});
    EXPECT_EQ(pedidos[0].Icone, idInformacao);
    EXPECT_EQ(f->PaginaAtiva(), caso.pagina);
    // Where foco is null the message names a group of boxes rather than one edit, and the focus
    // must not have moved from the neutral control.
    EXPECT_EQ(f->focusWidget(), caso.foco ? f->Controle(QString::fromLatin1(caso.foco)) : neutro);
    EXPECT_EQ(Estado(*f), antes);
    // The lists belong to the fixture, not to the case. The next pass reads index 0 of both, and
    // IrPara fails on a leftover message.
    mensagens.clear();
    pedidos.clear();
  }
}

// A company customer needs "Resp. Legal" but neither birth date nor sex; only line 1 of the device
// grid is required; kind 3 takes "Outros:" alone as its service.
TEST_F(ContratoVexa, ChecksThatDoNotApply) {
  auto f = Criar(0);
  PreencherTudo(*f, 0);
  // The CPF goes first: while it holds digits the customer counts as a person and the CNPJ edit is
  // disabled.
  Definir(*f, "a1Text3", "");
  Definir(*f, "a2Text3", "11222333000181");
  Definir(*f, "taText2", "");
  // A click would not do here, since a click on a ticked exclusive box leaves it ticked.
  f->Caixa("taCheck_Box1")->setChecked(false);
  Definir(*f, "taText7", "REPRESENTANTE");
  EXPECT_FALSE(f->Edicao("a1Text3")->isEnabled());
  // Passing page 0 without birth date and sex is the real check: IrPara fails on the first
  // message.
  IrPara(*f, 2);
  // Confirms that the further lines of the device grid are really blank before the page is left. A
  // blank phone edit reads "(  )    -", the literals of its mask, so an emptiness test alone would
  // not recognise it.
  for (const char* nome : {"taText32", "taText33", "taText35", "taText65", "taText68"})
    EXPECT_TRUE(f->Texto(nome).trimmed().isEmpty() || f->Texto(nome) == "(  )    -") << nome;
  // Leaves page 2 with only its first grid line filled and goes on past the payment page.
  IrPara(*f, 4);

  auto fixa = Criar(3);
  PreencherTudo(*fixa, 3);
  IrPara(*fixa, 1);
  fixa->Caixa("afCheck_Box3")->setChecked(false);
  // A click, not setChecked, so that the handler belonging to the box runs before its text is
  // written.
  fixa->Caixa("ckbOutros")->click();
  Definir(*fixa, "afText18", "OUTRO SERVICO");
  IrPara(*fixa, 2);
}

// One digit in a CPF or CNPJ edit disables the other group's edits and look-up buttons on both
// pages of the group; deleting it enables them again. The portability edits switch nothing.
TEST_F(ContratoVexa, CpfOrCnpjSwitchesTheOtherGroupOnBothPages) {
  // The edit that receives a digit and the controls that must go off because of it. An empty list
  // means that the edit switches nothing, as with the two portability edits.
  struct Grupo {
    int tipo;
    const char* edicao;
    std::vector<const char*> outros;
  };
  // A mobile edit and its fixed-line twin have the same list: "a1Text3" and "f1Text3" both switch
  // off "a2Text3" and "f2Text3" with their buttons. This can be checked in a single form because
  // each form holds the controls of all kinds, whichever kind is shown.
  const std::vector<Grupo> grupos = {
      {0, "a1Text3", {"a2Text3", "btnConsultarCNPJ", "f2Text3", "btnConsultarCNPJ7"}},
      {3, "f1Text3", {"a2Text3", "btnConsultarCNPJ", "f2Text3", "btnConsultarCNPJ7"}},
      {0, "a2Text3", {"a1Text3", "btnConsultarCPF", "f1Text3", "btnConsultarCPF7"}},
      {3, "f2Text3", {"a1Text3", "btnConsultarCPF", "f1Text3", "btnConsultarCPF7"}},
      {2, "t1Text3", {"t2Text3", "btnConsultarCNPJ3", "n2Text3", "btnConsultarCNPJ5"}},
      {4, "n1Text3", {"t2Text3", "btnConsultarCNPJ3", "n2Text3", "btnConsultarCNPJ5"}},
      {2, "t2Text3", {"t1Text3", "btnConsultarCPF3", "n1Text3", "btnConsultarCPF5"}},
      {4, "n2Text3", {"t1Text3", "btnConsultarCPF3", "n1Text3", "btnConsultarCPF5"}},
      {2, "t1Text7", {"t2Text7", "btnConsultarCNPJ4", "n2Text7", "btnConsultarCNPJ6"}},
      {4, "n1Text7", {"t2Text7", "btnConsultarCNPJ4", "n2Text7", "btnConsultarCNPJ6"}},
      {2, "t2Text7", {"t1Text7", "btnConsultarCPF4", "n1Text7", "btnConsultarCPF6"}},
      {4, "n2Text7", {"t1Text7", "btnConsultarCPF4", "n1Text7", "btnConsultarCPF6"}},
      {1, "p1Text2", {}},
      {1, "p2Text2", {}},
  };
  for (const Grupo& g : grupos) {
    SCOPED_TRACE(g.edicao);
    auto f = Criar(g.tipo);
    std::vector<std::pair<QString, bool>> antes;
    for (const QString& nome : f->NomesControles(1)) antes.emplace_back(nome, f->Controle(nome)->isEnabled());
    ui::MaskEdit* e = f->Mascara(QString::fromLatin1(g.edicao));
    e->setFocus();
    // The digit has to land in the first place of the mask, wherever setting the focus put the
    // cursor.
    e->setCursorPosition(0);
    // A key event sent to the edit takes the same way as typing, through the mask and on to the
    // form's reaction to the change.
    QKeyEvent digito(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    QApplication::sendEvent(e, &digito);
    ASSERT_EQ(e->maskedText(), "1");
    for (const char* outro : g.outros) EXPECT_FALSE(f->Controle(QString::fromLatin1(outro))->isEnabled()) << outro;
    // Covers the edits that must not be touched, the typed one included. For "t1Text3" only
    // "t2Text3" of this list may be off; the other seven must still be on.
    for (const char* outro : {"a1Text3", "a2Text3", "t1Text3", "t2Text3", "t1Text7", "t2Text7", "p1Text2", "p2Text2"}) {
      // Compared as std::string because == between two const char* would compare addresses, not
      // the names.
      const bool doGrupo = std::find_if(g.outros.begin(), g.outros.end(), [&](const char* o) {
                             return std::string(o) == outro;
                           }) != g.outros.end();
      if (!doGrupo) {
        EXPECT_TRUE(f->Controle(QString::fromLatin1(outro))->isEnabled()) << outro;
      }
    }
    // Removing the only digit empties the edit, and the switch has to work in that direction as
    // well.
    QKeyEvent apagar(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(e, &apagar);
    ASSERT_EQ(e->maskedText(), "");
    for (const char* outro : g.outros) EXPECT_TRUE(f->Controle(QString::fromLatin1(outro))->isEnabled()) << outro;
    // A number that has merely been begun must not be judged: one digit raises no message.
    EXPECT_TRUE(mensagens.empty());
  }
}

// Eleven (fourteen) digits that fail the check digits: message, edit emptied and focused, the other
// group enabled again. Good numbers stay.
TEST_F(ContratoVexa, FullNumbersAreCheckedAtOnce) {
  struct Caso {
    int tipo;
    const char* edicao;
    const char* numero;
    const char* mensagem;  // "" for a good number
  };
  // The check digits of 529982247 come out as 2 and 5: the first sum is 295, remainder 9 by 11,
  // giving 2; the second is 347, remainder 6, giving 5. So "...25" is good and "...24" is not.
  // "11111111111" satisfies the same arithmetic, 54 and 65 both leaving remainder 10 and giving 1,
  // so it needs a rule of its own to be refused. "12345678900" fails at its last digit, which
  // would have to be 9.
  const Caso casos[] = {
      {0, "a1Text3", "52998224724", "CPF Inválido!"}, {0, "a1Text3", "52998224725", ""},
      {3, "f1Text3", "11111111111", "CPF Inválido!"}, {1, "p1Text2", "12345678900", "CPF Inválido!"},
      {2, "t1Text7", "11144477735", ""},              {0, "a2Text3", "11222333000182", "CNPJ Inválido!"},
      {4, "n2Text3", "11222333000181", ""},           {1, "p2Text2", "11222333000180", "CNPJ Inválido!"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.edicao) + " " + c.numero);
    auto f = Criar(c.tipo);
    ui::MaskEdit* e = f->Mascara(QString::fromLatin1(c.edicao));
    // The focus starts on another control, so finding it on the edit afterwards shows that the
    // form put it there.
    f->Controle(QStringLiteral("btnConsultarCEP"))->setFocus();
    mensagens.clear();
    // Setting the text is enough: the check hangs on the number becoming complete, not on leaving
    // the edit.
    e->setMaskedText(QString::fromLatin1(c.numero));
    if (*c.mensagem) {
      ASSERT_EQ(mensagens, std::vector<std::string>{c.mensagem});
      EXPECT_EQ(e->maskedText(), "");
      EXPECT_EQ(f->focusWidget(), e);
      // Emptying the edit must also undo the switching that its digits caused. All fourteen number
      // edits are looked at, across the kinds.
      for (const char* nome : {"a1Text3", "a2Text3", "f1Text3", "f2Text3", "t1Text3", "t2Text3", "n1Text3", "n2Text3",
                               "t1Text7", "t2Text7", "n1Text7", "n2Text7", "p1Text2", "p2Text2"})
        EXPECT_TRUE(f->Controle(QString::fromLatin1(nome))->isEnabled()) << nome;
    } else {
      EXPECT_TRUE(mensagens.empty());
      EXPECT_EQ(e->maskedText().toStdString(), c.numero);
    }
  }
}

// Leaving a CPF (CNPJ) edit with 1 to 10 (13) characters: message and the focus back, only where
// the edit has that check; focus lost to a popup or to another window, or to the message itself,
// does not run it.
TEST_F(ContratoVexa, LeaveChecksOnlyWhereTheyExist) {
  struct Caso {
    int tipo;
    const char* edicao;
    const char* mensagem;  // "" when the edit has no leave check
  };
  // Kinds 0, 1 and 2 have the leave check; the edits of kinds 3 and 4 do not, and leaving them
  // half filled must pass in silence.
  const Caso casos[] = {
      {0, "a1Text3", "CPF Inválido!"}, {1, "p1Text2", "CPF Inválido!"},  {2, "t1Text3", "CPF Inválido!"},
      {2, "t1Text7", "CPF Inválido!"}, {0, "a2Text3", "CNPJ Inválido!"}, {1, "p2Text2", "CNPJ Inválido!"},
      {2, "t2Text3", "CNPJ Inválido!"}, {2, "t2Text7", "CNPJ Inválido!"}, {3, "f1Text3", ""},
      {3, "f2Text3", ""},              {4, "n1Text3", ""},               {4, "n2Text3", ""},
      {4, "n1Text7", ""},              {4, "n2Text7", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.edicao);
    auto f = Criar(c.tipo);
    ui::MaskEdit* e = f->Mascara(QString::fromLatin1(c.edicao));
    // The edit's page is the page shown.
    for (int p = 0; p < f->TermoVisivel()->count(); ++p) {
      // Selects the page through the tab widget, past the forward checks, which would want a
      // filled form. The edit has to be on the shown page to take the focus back.
      if (f->TermoVisivel()->widget(p)->isAncestorOf(e)) f->TermoVisivel()->setCurrentIndex(p);
    }
    // Tells the two kinds of number apart by name: "a2Text3" and "t2Text7" contain "2Text",
    // "a1Text3" does not. This works for the names in this table and is not a general rule.
    const bool cnpj = std::string(c.edicao).find("2Text") != std::string::npos;
    // Sends the focus-out event straight to the edit with a chosen reason. The real focus does not
    // move, so each reason can be tried in isolation.
    const auto sair = [&](Qt::FocusReason razao) {
      QFocusEvent evento(QEvent::FocusOut, razao);
      QApplication::sendEvent(e, &evento);
    };
    // Empty, and a full number: nothing.
    sair(Qt::TabFocusReason);
    // A complete and valid number, so neither the check on completion nor the one on leaving has
    // anything to report.
    e->setMaskedText(cnpj ? QStringLiteral("11222333000181") : QStringLiteral("52998224725"));
    sair(Qt::TabFocusReason);
    EXPECT_TRUE(mensagens.empty());
    // One digit short, 13 of 14 or 10 of 11: the upper end of the range that the leave check must
    // catch.
    e->setMaskedText(cnpj ? QStringLiteral("1122233300018") : QStringLiteral("5299822472"));
    sair(Qt::PopupFocusReason);
    sair(Qt::ActiveWindowFocusReason);
    EXPECT_TRUE(mensagens.empty());
    // The message takes the focus away from the edit: that must not check it again.
    aoMostrar = [&] { sair(Qt::OtherFocusReason); };
    // Moves the focus away for real, so that the assertion below can tell that the form brought it
    // back.
    f->Controle(QStringLiteral("btnConsultarCEP"))->setFocus();
    // The one leave that counts. While its message is up, the hook sends a second focus-out;
    // exactly one recorded message shows that this did not start the check again.
    sair(Qt::MouseFocusReason);
    // The hook refers to variables of this loop pass and must not outlive it.
    aoMostrar = nullptr;
    if (*c.mensagem) {
      EXPECT_EQ(mensagens, std::vector<std::string>{c.mensagem});
      EXPECT_EQ(f->focusWidget(), e);
      EXPECT_FALSE(e->maskedText().isEmpty());  // the leave check keeps the text
    } else {
      EXPECT_TRUE(mensagens.empty());
    }
    mensagens.clear();
  }
}

namespace {

// Returns just the ticked names out of those given, so a single comparison shows both that the
// clicked box is on and that its companions are off.
std::set<std::string> Marcadas(const TfrmContratoVexa& f, const std::vector<std::string>& nomes) {
  std::set<std::string> r;
  for (const auto& n : nomes) {
    if (f.Caixa(QString::fromStdString(n))->isChecked()) r.insert(n);
  }
  return r;
}

// Both ends are included: from 24 to 30 gives seven names, the due days of a kind.
std::vector<std::string> Serie(const std::string& prefixo, int de, int ate) {
  std::vector<std::string> r;
  for (int n = de; n <= ate; ++n) r.push_back(prefixo + std::to_string(n));
  return r;
}

}  // namespace

// Exclusive sets: the clicked box ticked, the others cleared, and a click on a ticked box keeps it
// ticked (the kind 3 due days by the name's last two characters).
TEST_F(ContratoVexa, ExclusiveCheckBoxes) {
  const std::vector<std::vector<std::string>> conjuntos = {
      {"taCheck_Box1", "taCheck_Box2"},   {"afCheck_Box1", "afCheck_Box2"},   {"ttCheck_Box13", "ttCheck_Box14"},
      {"tfCheck_Box13", "tfCheck_Box14"}, {"taCheck_Box50", "taCheck_Box51"}, {"taCheck_Box32", "taCheck_Box33"},
      {"taCheck_Box34", "taCheck_Box35"}, {"taCheck_Box37", "taCheck_Box38"}, {"afCheck_Box32", "afCheck_Box33"},
      {"afCheck_Box34", "afCheck_Box35"}, {"afCheck_Box23", "afCheck_Box37"}, {"afCheck_Box15", "afCheck_Box16"},
      {"afCheck_Box17", "afCheck_Box18"}, Serie("taCheck_Box", 24, 30),      Serie("afCheck_Box", 24, 30),
  };
  // One form is enough for the sets of all kinds, as it holds all their controls. click() works on
  // a box whose page is not shown; it would do nothing on a disabled one.
  auto f = Criar(0);
  for (const auto& conjunto : conjuntos) {
    for (const auto& nome : conjunto) {
      SCOPED_TRACE(nome);
      QCheckBox* c = f->Caixa(QString::fromStdString(nome));
      c->click();
      EXPECT_EQ(Marcadas(*f, conjunto), std::set<std::string>{nome});
      // A plain check box would go off at the second click, so the handler has to set it again.
      c->click();
      EXPECT_EQ(Marcadas(*f, conjunto), std::set<std::string>{nome});
    }
  }
  // Independent boxes.
  for (const char* nome : {"tpCheck_Box30", "tpCheck_Box31", "tpCheck_Box34", "tpCheck_Box35", "taCheck_Box12"}) {
    QCheckBox* c = f->Caixa(QString::fromLatin1(nome));
    c->click();
    EXPECT_TRUE(c->isChecked()) << nome;
    c->click();
    EXPECT_FALSE(c->isChecked()) << nome;
  }
  EXPECT_TRUE(mensagens.empty());
}

// Boxes that switch an edit: enabled while ticked, emptied as the table says.
TEST_F(ContratoVexa, CheckBoxesThatSwitchAnEdit) {
  auto f = Criar(0);
  // Enabled state and text as one pair, since the boxes below differ in whether they merely switch
  // the edit or empty it too.
  const auto estado = [&](const char* edicao) {
    return std::make_pair(f->Edicao(QString::fromLatin1(edicao))->isEnabled(), f->Texto(QString::fromLatin1(edicao)));
  };
  using E = std::pair<bool, QString>;
  // E-mail and "Via Postal" (kind 0).
  f->Caixa("taCheck_Box22")->click();
  EXPECT_EQ(estado("taText81"), E(true, ""));
  // "taCheck_Box23" is ticked when the form opens, so this click moves the tick from one to the
  // other.
  EXPECT_FALSE(f->Caixa("taCheck_Box23")->isChecked());
  f->Edicao("taText81")->setText("cliente@exemplo.com.br");
  f->Caixa("taCheck_Box22")->click();  // stays ticked, the address stays
  EXPECT_TRUE(f->Caixa("taCheck_Box22")->isChecked());
  EXPECT_EQ(estado("taText81"), E(true, "cliente@exemplo.com.br"));
  // Choosing the post throws the e-mail address away, not just the right to edit it.
  f->Caixa("taCheck_Box23")->click();
  EXPECT_EQ(estado("taText81"), E(false, ""));
  EXPECT_TRUE(f->Caixa("taCheck_Box23")->isChecked());
  EXPECT_FALSE(f->Caixa("taCheck_Box22")->isChecked());
  // Kind 3 e-mail: enabled exactly while ticked, independent of "Via Postal"/"Internet".
  f->Caixa("afCheck_Box22")->click();
  EXPECT_EQ(estado("afText81"), E(true, ""));
  EXPECT_TRUE(f->Caixa("afCheck_Box23")->isChecked());
  f->Edicao("afText81")->setText("a@b.c");
  // Unlike its kind 0 counterpart, this box goes off at the second click and takes the address
  // with it.
  f->Caixa("afCheck_Box22")->click();
  EXPECT_EQ(estado("afText81"), E(false, ""));
  // Portability and new number (kind 0): emptied on every click.
  for (const auto& [caixa, edicao] : {std::pair{"taCheck_Box5", "taText19"}, std::pair{"taCheck_Box6", "taText20"}}) {
    f->Caixa(caixa)->click();
    // An emptied phone edit is not an empty string: the brackets and the dash of the mask remain,
    // with blanks in place of the digits.
    EXPECT_EQ(estado(edicao), E(true, "(  )    -"));
    f->Mascara(edicao)->setMaskedText("(11)2222-3333");
    f->Caixa(caixa)->click();
    EXPECT_EQ(estado(edicao), E(false, "(  )    -"));
  }
  // Kind 3 "Sim" boxes: the number enabled exactly while "Sim" is ticked, emptied when disabled.
  for (const auto& [nao, sim, edicao] :
       {std::tuple{"afCheck_Box15", "afCheck_Box16", "afText19"}, std::tuple{"afCheck_Box17", "afCheck_Box18", "afText20"}}) {
    f->Caixa(sim)->click();
    EXPECT_EQ(estado(edicao), E(true, "(  )    -"));
    f->Mascara(edicao)->setMaskedText("(11)2222-3333");
    // "Sim" is already ticked and stays so; the number must survive this click. In kind 0 the same
    // second click unticks the box and loses the number.
    f->Caixa(sim)->click();
    EXPECT_EQ(estado(edicao), E(true, "(11)2222-3333"));
    f->Caixa(nao)->click();
    EXPECT_EQ(estado(edicao), E(false, "(  )    -"));
  }
  // "Outros:" of kind 3.
  f->Edicao("afText18")->setText("ALGO");
  f->Caixa("ckbOutros")->click();
  EXPECT_EQ(estado("afText18"), E(true, "ALGO"));
  f->Caixa("ckbOutros")->click();
  EXPECT_EQ(estado("afText18"), E(false, ""));
  f->Caixa("ckbOutros")->click();
  EXPECT_EQ(estado("afText18"), E(true, ""));
}

// "Mesmo do Cliente" copies the customer's address (a 40-character street cut to 16), disables the
// copies and their look-up button; clearing it empties and enables them.
TEST_F(ContratoVexa, SameAddressBoxesCopyTheAddress) {
  auto f = Criar(3);
  const QString rua40 = QStringLiteral("AVENIDA DOUTOR ENEAS DE CARVALHO AGUIAR ");
  // The copy has to be longer than 16 characters for the cut to show. The expected part is
  // "AVENIDA DOUTOR E".
  ASSERT_EQ(rua40.size(), 40);
  Definir(*f, "afText9", rua40);
  Definir(*f, "afText10", "CERQUEIRA CESAR");
  Definir(*f, "afText11", "SAO PAULO");
  Definir(*f, "afText12", "SP");
  Definir(*f, "afText13", "05403000");
  Definir(*f, "edtEnderecoNumeroFixa", "255");
  // A box, the edits it fills and the look-up button it switches. The order of destinos matters:
  // it is matched by position with esperado, that is street, district, city, state, postcode,
  // number.
  struct Copia {
    const char* caixa;
    std::vector<const char*> destinos;
    const char* botao;
  };
  const Copia copias[] = {
      {"ckbCobranca", {"afText75", "afText76", "afText77", "afText78", "afText79", "edtEnderecoNumeroFixaC"},
       "btnConsultarCEP7"},
      {"ckbInstalacao", {"afText70", "afText71", "afText72", "afText73", "afText74", "edtEnderecoNumeroFixaI"},
       "btnConsultarCEP8"},
  };
  const std::vector<QString> esperado = {rua40.left(16), "CERQUEIRA CESAR", "SAO PAULO", "SP", "05403000", "255"};
  for (const Copia& c : copias) {
    SCOPED_TRACE(c.caixa);
    f->Caixa(c.caixa)->setEnabled(true);  // the installation box is hidden and disabled on the form
    f->Caixa(c.caixa)->click();
    for (std::size_t i = 0; i < c.destinos.size(); ++i) {
      EXPECT_EQ(f->Texto(c.destinos[i]), esperado[i]) << c.destinos[i];
      EXPECT_FALSE(f->Controle(c.destinos[i])->isEnabled()) << c.destinos[i];
    }
    EXPECT_FALSE(f->Controle(c.botao)->isEnabled());
    // The second click unticks the box. The copies are emptied rather than left as a starting
    // point, and become editable.
    f->Caixa(c.caixa)->click();
    for (const char* d : c.destinos) {
      EXPECT_EQ(f->Texto(d), "") << d;
      EXPECT_TRUE(f->Controle(d)->isEnabled()) << d;
    }
    EXPECT_TRUE(f->Controle(c.botao)->isEnabled());
  }
  // The street edits keep to 16 characters whatever writes them.
  f->Edicao("afText75")->setText(rua40);
  EXPECT_EQ(f->Texto("afText75"), rua40.left(16));
  EXPECT_FALSE(f->Caixa("ckbInstalacao")->isVisibleTo(f.get()));

  // Kind 4: the installation address from the billing address.
  auto t = Criar(4);
  // In kind 4 the source is the billing address and the postcode mask keeps its literals, so
  // "05.403-000" is copied with dot and dash.
  Definir(*t, "tfText11", rua40);
  Definir(*t, "tfText12", "BAIRRO");
  Definir(*t, "tfText13", "CIDADE UF");
  Definir(*t, "tfText14", "05.403-000");
  Definir(*t, "edtNumeroFixa", "12");
  t->Caixa("ckbInstalacaoT")->click();
  EXPECT_EQ(t->Texto("tfText32"), rua40);  // 58 characters fit
  EXPECT_EQ(t->Texto("tfText33"), "BAIRRO");
  EXPECT_EQ(t->Texto("tfText34"), "CIDADE UF");
  EXPECT_EQ(t->Texto("tfText35"), "05.403-000");
  EXPECT_EQ(t->Texto("edtNumeroFixaT"), "12");
  EXPECT_FALSE(t->Controle("btnConsultarCEP6")->isEnabled());
  EXPECT_FALSE(t->Controle("tfText35")->isEnabled());
  t->Caixa("ckbInstalacaoT")->click();
  // Empty under this mask means its literals with blanks between them, whereas the kind 3
  // postcodes above read as an empty string.
  EXPECT_EQ(t->Texto("tfText35"), "  .   -");
  EXPECT_TRUE(t->Controle("btnConsultarCEP6")->isEnabled());
}

// Every control of each kind gives the title of its PDF field: each field of the kind's template
// (less the copies) has a control, and the only controls without a field are the address numbers
// (joined to the street), the boxes that copy or switch, the hidden approval lists and the kind 1
// postcode.
TEST_F(ContratoVexa, ControlNamesGiveTheTemplateFieldTitles) {
  // Controls that are allowed to have no field in the template. The set found is compared as a
  // whole, so a name that gains a field breaks the test just as a name that loses one does.
  const std::map<int, std::set<std::string>> semCampo = {
      {0, {"edtEnderecoNumero", "cbxHomologacao"}},
      {1, {"edtCEP"}},
      {2, {"edtNumero"}},
      {3,
       {"edtEnderecoNumeroFixa", "ckbCobranca", "edtEnderecoNumeroFixaC", "ckbInstalacao", "edtEnderecoNumeroFixaI",
        "ckbOutros", "cbxHomologacaoFixa"}},
      {4, {"edtNumeroFixa", "ckbInstalacaoT", "edtNumeroFixaT"}},
  };
  // Fields of the template for which no control is expected, listed so that the search for
  // uncovered fields does not report them.
  const std::map<int, std::set<std::string>> copias = {
      {0, {"Text88", "Text89", "Text90"}}, {1, {}}, {2, {"Text28", "Text29", "Text30"}},
      {3, {"Text88", "Text89", "Text90"}}, {4, {"Text28", "Text29", "Text30"}}};
  auto f = Criar(0);
  for (int tipo = 0; tipo < kTiposContrato; ++tipo) {
    SCOPED_TRACE("tipo " + std::to_string(tipo));
    // The form is built directly here, without Criar, so the kind has to be set by hand first. It
    // is not shown: listing the controls does not need that.
    gloTipoContrato = tipo;
    TfrmContratoVexa form;
    std::map<std::string, ct::FieldKind> campos;
    for (const auto& campo : ct::Fields(tipo)) campos[campo.title] = campo.kind;
    std::set<std::string> cobertos, semCampoVisto;
    const auto controles = form.ControlesTermo();
    // As many entries as names, so the loop below cannot pass merely because a control was left
    // out of the list.
    ASSERT_EQ(controles.size(), form.NomesControles(tipo).size());
    for (const ControleContrato& c : controles) {
      const std::string titulo = TituloCampoContrato(c);
      const auto campo = campos.find(titulo);
      if (campo == campos.end()) {
        semCampoVisto.insert(c.Nome);
        continue;
      }
      // A check box fills a check-box field, everything else a text field.
      EXPECT_EQ(campo->second == ct::FieldKind::CheckBox, c.TipoControle == ControleContrato::Tipo::Caixa) << c.Nome;
      cobertos.insert(titulo);
    }
    EXPECT_EQ(semCampoVisto, semCampo.at(tipo));
    std::set<std::string> faltando;
    for (const auto& [titulo, tipoCampo] : campos) {
      if (!cobertos.count(titulo) && !copias.at(tipo).count(titulo)) faltando.insert(titulo);
    }
    // The name is streamed only when the expectation fails, and then the set has an element; on
    // success begin() of the empty set is not read.
    EXPECT_TRUE(faltando.empty()) << *faltando.begin();
  }
  // In both examples the first two characters go, and in the second the underscore becomes a
  // blank: "taCheck_Box24" gives "Check Box24".
  EXPECT_EQ(TituloCampoContrato({"a1Text3", ControleContrato::Tipo::Edicao, "", false}), "Text3");
  EXPECT_EQ(TituloCampoContrato({"taCheck_Box24", ControleContrato::Tipo::Caixa, "", false}), "Check Box24");
}

// Start states: the boxes ticked, the edits disabled and the controls hidden when the form opens;
// masks and maximum lengths by kind of edit.
TEST_F(ContratoVexa, StartStatesMasksAndLengths) {
  auto f = Criar(0);
  std::set<std::string> marcadas, desabilitados, ocultos;
  for (int tipo = 0; tipo < kTiposContrato; ++tipo) {
    // Goes through the controls of every kind within one kind 0 form, since the start states do
    // not wait for the kind to be shown.
    for (const QString& nome : f->NomesControles(tipo)) {
      QWidget* w = f->Controle(nome);
      if (auto* c = qobject_cast<QCheckBox*>(w); c && c->isChecked()) marcadas.insert(nome.toStdString());
      if (!w->isEnabled()) desabilitados.insert(nome.toStdString());
      // isHidden() tells of the control itself. Controls that are out of sight just because their
      // tab page is not current are not collected.
      if (w->isHidden()) ocultos.insert(nome.toStdString());
    }
  }
  // The sets are compared whole, so a box newly ticked by default shows up too. "taCheck_Box36"
  // and "afCheck_Box36" are in this set and in the hidden one: ticked without the user seeing
  // them.
  EXPECT_EQ(marcadas, (std::set<std::string>{"taCheck_Box51", "taCheck_Box23", "taCheck_Box37", "taCheck_Box32",
                                             "taCheck_Box35", "taCheck_Box36", "afCheck_Box15", "afCheck_Box17",
                                             "afCheck_Box23", "afCheck_Box32", "afCheck_Box35", "afCheck_Box36"}));
  // Apart from "ckbInstalacao" these are the edits that a box switches on. "afText18" is missing
  // although "ckbOutros" switches it: it starts enabled and goes off only when that box is
  // unticked.
  EXPECT_EQ(desabilitados, (std::set<std::string>{"taText19", "taText20", "taText81", "afText19", "afText20",
                                                  "afText81", "ckbInstalacao"}));
  EXPECT_EQ(ocultos, (std::set<std::string>{"taText76", "taText77", "taText78", "taText79", "taText80",
                                            "cbxHomologacao", "taCheck_Box36", "ttText8", "ttText9", "ckbInstalacao",
                                            "cbxHomologacaoFixa", "afCheck_Box36"}));
  const std::map<std::string, std::string> mascaras = {
      {"a1Text3", kMascaraCPF},      {"t1Text7", kMascaraCPF},     {"p2Text2", kMascaraCNPJ},
      {"n2Text3", kMascaraCNPJ},     {"taText2", kMascaraData},    {"ttText17", kMascaraData},
      {"taText15", kMascaraTelefone}, {"taText65", kMascaraTelefone}, {"afText54", kMascaraTelefone},
      {"tfText21", kMascaraTelefone}, {"taText13", kMascaraCEP},    {"afText79", kMascaraCEP},
      {"edtCEP", kMascaraCEP},       {"ttText14", kMascaraCEPLiterais}, {"tfText35", kMascaraCEPLiterais}};
  for (const auto& [nome, mascara] : mascaras)
    EXPECT_EQ(f->Mascara(QString::fromStdString(nome))->editMask().toStdString(), mascara) << nome;
  // 32767 is the limit a QLineEdit has by default, so "tpText1" and "tpText8" are edits without a
  // length of their own.
  const std::map<std::string, int> tamanhos = {
      {"taText1", 45},  {"taText5", 3},   {"taText6", 8},   {"taText9", 40},  {"taText81", 50}, {"taText86", 22},
      {"taText22", 14}, {"taText100", 14}, {"ttText1", 35}, {"ttText6", 55},  {"ttText11", 58}, {"edtNumero", 8},
      {"ttText9", 15},  {"ttText25", 14}, {"afText75", 16}, {"afText70", 16}, {"afText18", 30}, {"tfText32", 58},
      {"edtNumeroFixaT", 8}, {"tfText24", 18}, {"tpText1", 32767}, {"tpText8", 32767}};
  for (const auto& [nome, tamanho] : tamanhos)
    EXPECT_EQ(f->Edicao(QString::fromStdString(nome))->maxLength(), tamanho) << nome;
  EXPECT_EQ(f->lblTitulo->palette().color(QPalette::WindowText), QColor(0, 102, 203));
  EXPECT_EQ(f->size(), QSize(730, 417));
  EXPECT_TRUE(f->windowFlags() & Qt::FramelessWindowHint);
}

// Edits take upper case (the e-mail address excepted) and only characters Windows-1252 holds.
TEST_F(ContratoVexa, EditsTakeWindows1252UpperCase) {
  auto f = Criar(0);
  // Sends one key press per character with key code 0, so only the text of the event can decide
  // what the edit takes.
  const auto digitar = [](QLineEdit* e, const QString& texto) {
    for (const QChar c : texto) {
      QKeyEvent tecla(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(e, &tecla);
    }
  };
  QLineEdit* nome = f->Edicao("taText1");
  digitar(nome, QString::fromUtf8("joão ção€"));
  // The euro sign belongs to Windows-1252 and stays; accented letters are raised along with the
  // rest.
  EXPECT_EQ(nome->text(), QString::fromUtf8("JOÃO ÇÃO€"));
  digitar(nome, QString::fromUtf8("Łő✓"));  // not in Windows-1252
  EXPECT_EQ(nome->text(), QString::fromUtf8("JOÃO ÇÃO€"));
  // The e-mail edit is disabled when the form opens, and a disabled widget ignores keys; the click
  // switches it on.
  f->Caixa("taCheck_Box22")->click();
  QLineEdit* email = f->Edicao("taText81");
  digitar(email, QStringLiteral("Cliente@Exemplo.com"));
  EXPECT_EQ(email->text(), "Cliente@Exemplo.com");
  // A mask edit takes digits only.
  ui::MaskEdit* cep = f->Mascara("taText13");
  cep->setCursorPosition(0);
  // Nine keys, eight digits: the "a" is dropped without using up a place, so the digits after it
  // still line up.
  digitar(cep, QStringLiteral("0a1310100"));
  EXPECT_EQ(cep->maskedText(), "01310100");
}

// Enter moves to the next control; clicking a mask edit selects its text; the picture buttons'
// hover images; the close button ends with mrCancel.
TEST_F(ContratoVexa, KeysClicksHoverAndClose) {
  auto f = Criar(0);
  QLineEdit* nome = f->Edicao("taText1");
  nome->setFocus();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(nome, &enter);
  // Enter has moved the focus on, and the next line makes sure that it did not close the form as
  // well.
  EXPECT_NE(f->focusWidget(), nome);
  EXPECT_TRUE(f->isVisible());

  ui::MaskEdit* data = f->Mascara("taText2");
  data->setMaskedText("01-02-1980");
  // Clears any selection left by setting the text, so the selection found afterwards can only come
  // from the mouse event.
  data->deselect();
  QMouseEvent soltar(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                     Qt::NoModifier);
  QApplication::sendEvent(data, &soltar);
  EXPECT_EQ(data->selectedText(), "01-02-1980");

  const auto entrar = [](QWidget* w) {
    QEnterEvent evento(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(w, &evento);
  };
  const auto sair = [](QWidget* w) {
    QEvent evento(QEvent::Leave);
    QApplication::sendEvent(w, &evento);
  };
  entrar(f->imgAvancarH);
  EXPECT_TRUE(Visivel(f->imgAvancarHO));
  // The leave goes to the HO image, which is the one shown once the mouse is over the button.
  sair(f->imgAvancarHO);
  EXPECT_FALSE(Visivel(f->imgAvancarHO));
  entrar(f->imgAvancarH);
  entrar(f->imgExitH);
  EXPECT_TRUE(Visivel(f->imgExitHO));
  // No leave was sent to either HO image, as can happen when the mouse moves fast. Entering the
  // background image has to hide them both.
  entrar(f->Image2);
  EXPECT_FALSE(Visivel(f->imgAvancarHO));
  EXPECT_FALSE(Visivel(f->imgExitHO));
  entrar(f->imgExitH);
  entrar(f->Image1);
  EXPECT_FALSE(Visivel(f->imgExitHO));

  // A click on the HO image is the button's click.
  PreencherPagina(*f, 0, 0);
  entrar(f->imgAvancarH);
  QMouseEvent clique(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                     Qt::NoModifier);
  QApplication::sendEvent(f->imgAvancarHO, &clique);
  EXPECT_EQ(f->PaginaAtiva(), 1);

  // Escape must not close the form. Leaving it through the exit image gives kMrCancel.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(f.get(), &escape);
  EXPECT_TRUE(f->isVisible());
  f->imgExitHOClick();
  EXPECT_FALSE(f->isVisible());
  EXPECT_EQ(f->result(), kMrCancel);
}

// The preview: the internal-use checks first; then the filled contract in the preview, and after
// a successful print the script step and mrOk; another end of the preview keeps the form open.
TEST_F(ContratoVexa, PreviewChecksTheInternalUsePageAndEndsWithOk) {
  // The field of the last page to be emptied and the message that must follow. A null vazio is for
  // kind 1, which is tried without such a field.
  struct Caso {
    int tipo;
    const char* vazio;
    std::string mensagem;
  };
  const Caso casos[] = {{0, "taText82", Atributo("Loja/Dealer")},
                        {2, "ttText26", Atributo("Nome do Vendedor")},
                        {3, "afText83", Atributo("Cod Loja/Dealer")},
                        {4, "tfText24", Atributo("Loja/Dealer")},
                        {1, nullptr, ""}};
  for (const Caso& c : casos) {
    SCOPED_TRACE("tipo " + std::to_string(c.tipo));
    // The preview fills the template named by this global, so a fresh one of the right kind is
    // written to the test's folder before it is asked for.
    gloArquivoContrato = dir.file(ct::TemplateFileName(c.tipo));
    ct::WriteTemplate(gloArquivoContrato, c.tipo);
    auto f = Criar(c.tipo);
    PreencherTudo(*f, c.tipo);
    IrPara(*f, f->TermoVisivel()->count() - 1);
    // respostaPrevia starts as an end other than kMrOk and is changed later. The stub captures it
    // by reference and so returns whatever it holds at that moment.
    int exibicoes = 0, scripts = 0, paginas = 0, respostaPrevia = 2;
    std::vector<ControleContrato> controles;
    // Stands in for the preview window. It owns the document and drops it on return, so the page
    // count is read here; -1 marks a missing document.
    RotinasContrato().ExibirContrato = [&](TfrmContratoVexa&, std::unique_ptr<pdf::PageRenderer> documento) {
      ++exibicoes;
      paginas = documento ? documento->pageCount() : -1;
      return respostaPrevia;
    };
    RotinasContrato().GerarScriptContrato = [&](TfrmContratoVexa& form) {
      ++scripts;
      controles = form.ControlesTermo();
    };
    // With the field empty the check must come before any rendering: the message appears, the
    // focus goes to the field and the preview is not called.
    if (c.vazio) {
      Definir(*f, c.vazio, "");
      f->imgVisualizarHOClick();
      EXPECT_EQ(mensagens, std::vector<std::string>{c.mensagem});
      EXPECT_EQ(f->focusWidget(), f->Controle(c.vazio));
      EXPECT_EQ(exibicoes, 0);
      mensagens.clear();
      Definir(*f, c.vazio, "PREENCHIDO");
    }
    f->imgVisualizarHOClick();  // the preview closed without a print
    EXPECT_EQ(exibicoes, 1);
    // The document handed over has the page count of its template, so filling it neither lost nor
    // added a page.
    EXPECT_EQ(paginas, ct::PageCount(c.tipo));
    EXPECT_EQ(scripts, 0);
    EXPECT_TRUE(f->isVisible());
    // Same form, second try: closing the preview without a print must leave everything ready for
    // another one. Now the script step runs once and the form ends.
    respostaPrevia = kMrOk;
    f->imgVisualizarHOClick();
    EXPECT_EQ(scripts, 1);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->result(), kMrOk);
    EXPECT_TRUE(mensagens.empty());
  }
  // TearDown does not reset this global, and the file it names lies in a folder that belongs to
  // this test.
  gloArquivoContrato.clear();
}

// The steps other work provides, while missing, are logged and change nothing; a plan chosen in a
// list writes its approval number; the wait panel.
TEST_F(ContratoVexa, MissingStepsPlanChoiceAndWaitPanel) {
  auto f = Criar(0);
  // Nothing is installed yet, so the click has to end in a log line naming the absent routine.
  f->Botao("btnConsultarCPF")->click();
  EXPECT_NE(Log().find("rotina não instalada: btnConsultarClick"), std::string::npos) << Log();
  std::string botao;
  // The routine receives the name of the button, which is how one handler can serve all look-up
  // buttons.
  RotinasContrato().ConsultarClick = [&](TfrmContratoVexa&, const std::string& b) { botao = b; };
  f->Botao("btnConsultarCEP8")->click();
  EXPECT_EQ(botao, "btnConsultarCEP8");

  for (const auto& [lista, oculta, destino] : {std::tuple{"taText46", "cbxHomologacao", "taText50"},
                                               std::tuple{"afText56", "cbxHomologacaoFixa", "afText60"}}) {
    QComboBox* l = f->Lista(lista);
    QComboBox* h = f->Lista(oculta);
    // The hidden list runs parallel to the plan list, row for row. Choosing row 2, counted from 0,
    // is "PLANO 3" and must write "HOM-3".
    for (int i = 1; i <= 3; ++i) {
      l->addItem(QStringLiteral("PLANO %1").arg(i));
      h->addItem(QStringLiteral("HOM-%1").arg(i));
    }
    l->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, the signal for a choice made by the user, so it is
    // emitted by hand.
    emit l->activated(2);
    EXPECT_EQ(f->Texto(destino), "HOM-3") << lista;
  }

  EXPECT_FALSE(Visivel(f->pnlConsulta));
  // The argument reads the other way round from the effect: false shows the panel and disables the
  // form, true hides it and enables the form again.
  f->ExibirConsulta(false);
  EXPECT_TRUE(Visivel(f->pnlConsulta));
  EXPECT_FALSE(f->isEnabled());
  f->ExibirConsulta(true);
  EXPECT_FALSE(Visivel(f->pnlConsulta));
  EXPECT_TRUE(f->isEnabled());
}

// Opened over a main window near the screen's right edge, the form comes centred on it but stays
// whole on the screen.
TEST_F(ContratoVexa, TheFormStaysOnTheScreen) {
  const QRect tela = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget principal;
  // The main window's centre lies at right - 300 + 336, about 36 pixels beyond the screen edge. A
  // form 730 wide centred there would reach some 400 pixels out, so it has to be moved.
  principal.setGeometry(tela.right() - 300, tela.top() + 50, 672, 502);
  principal.show();
  gloTipoContrato = 0;
  TfrmContratoVexa f(&principal);
  f.show();
  // Lets the pending window events run, so that the geometry read below is the final one.
  QApplication::processEvents();
  EXPECT_TRUE(tela.contains(f.frameGeometry())) << f.frameGeometry().x() << "," << f.frameGeometry().y();
  // Flush with the edge: the form is moved just far enough to fit, not centred on the screen
  // instead.
  EXPECT_EQ(f.frameGeometry().right(), tela.right());
}

// A chosen plan shows whole in its box, on each line of the mobile and of the fixed-line term.
TEST_F(ContratoVexa, PlanBoxesShowTheWholePlanName) {
  // The two terms with a grid of plan lists, both on page 2: five lines in the mobile term, four
  // in the fixed-line one.
  for (const auto& [tipo, pagina, nomes] :
       {std::tuple{0, 2, std::vector<const char*>{"taText24", "taText35", "taText46", "taText57", "taText68"}},
        std::tuple{3, 2, std::vector<const char*>{"afText23", "afText34", "afText45", "afText56"}}}) {
    auto f = Criar(tipo);
    PreencherTudo(*f, tipo);
    IrPara(*f, pagina);
    for (const char* nome : nomes) {
      QComboBox* l = f->Lista(QString::fromLatin1(nome));
      ASSERT_NE(l, nullptr) << nome;
      for (const char* plano : {"CONTROLE 15 GB", "POS-PAGO 40 GB", "FIXO ILIMITADO LOCAL"}) l->addItem(plano);
      l->setCurrentIndex(1);
    }
    // The layout has to settle before widths are measured.
    QApplication::processEvents();
    for (const char* nome : nomes) {
      QComboBox* l = f->Lista(QString::fromLatin1(nome));
      // Describes the box to the style the way the widget itself would be drawn. The style then
      // gives the text area alone, without frame and arrow, which is narrower than the box.
      QStyleOptionComboBox opcao;
      opcao.initFrom(l);
      opcao.editable = l->isEditable();
      const QRect campo = l->style()->subControlRect(QStyle::CC_ComboBox, &opcao, QStyle::SC_ComboBoxEditField, l);
      EXPECT_GE(campo.width(), l->fontMetrics().horizontalAdvance(QStringLiteral("POS-PAGO 40 GB"))) << tipo << " " << nome;
      // Making the boxes wider must not push them over the right edge of their parent.
      EXPECT_LE(l->geometry().right(), l->parentWidget()->width()) << nome;
    }
    if (tipo == 0) {
      EXPECT_FALSE(SalvarCapturaTela(f.get(), "contrato-planos").empty());
    }
  }
}

// Opening the form for the wizard: a missing template shows nothing and answers mrCancel.
TEST_F(ContratoVexa, OpeningWithoutItsTemplate) {
  // The test's folder is new and holds no "003.zlt", so the call has to give up before a form
  // appears; otherwise it would wait for a user.
  EXPECT_EQ(ExecutarContratoVexa(nullptr, 2, dir.file("003.zlt"), "chave", false, dir.path().string() + "/"),
            kMrCancel);
  // The kind is stored even though the opening fails, so the global must not be taken as a sign
  // that a form was shown.
  EXPECT_EQ(gloTipoContrato, 2);
  EXPECT_NE(Log().find("Modelo de contrato não encontrado"), std::string::npos);
}
