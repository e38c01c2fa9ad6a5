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
#include "platform/pdf/page_renderer.h"
#include "platform/ui/mask_edit.h"
#include "tests/support/temp_dir.h"
#include "tests/workflow/captura_tela.h"
#include "tools/contract-templates/contract_templates.h"

namespace ct = contract_templates;

namespace {

using Valores = std::vector<std::pair<const char*, const char*>>;

// Valid data for every page of each kind, page by page.
const std::vector<Valores>& DadosValidos(int tipo) {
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
  return dados[tipo];
}

// Sets a control's value: an edit's text, a list's chosen item (added when missing), "X" ticks a
// box by a click and "" clears it by a click.
void Definir(TfrmContratoVexa& f, const QString& nome, const QString& valor) {
  QWidget* w = f.Controle(nome);
  ASSERT_NE(w, nullptr) << nome.toStdString();
  if (auto* m = qobject_cast<ui::MaskEdit*>(w)) {
    m->setMaskedText(valor);
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->setText(valor);
  } else if (auto* l = qobject_cast<QComboBox*>(w)) {
    if (valor.isEmpty()) {
      l->setCurrentIndex(-1);
    } else {
      if (l->findText(valor) < 0) l->addItem(valor);
      l->setCurrentIndex(l->findText(valor));
    }
  } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
    if (c->isChecked() != !valor.isEmpty()) c->click();
  }
}

class ContratoVexa : public ::testing::Test {
 protected:
  void SetUp() override {
    gloArquivoLog = dir.file("zaltor.log");
    RotinasContrato() = {};
    DefinirRespondedorDialogo([this](const PedidoDialogo& pedido) {
      mensagens.push_back(pedido.Mensagem);
      pedidos.push_back(pedido);
      if (aoMostrar) aoMostrar();
      return std::string("mrOk");
    });
  }
  void TearDown() override {
    DefinirRespondedorDialogo(nullptr);
    RotinasContrato() = {};
    gloArquivoLog.clear();
  }

  std::unique_ptr<TfrmContratoVexa> Criar(int tipo) {
    gloTipoContrato = tipo;
    auto f = std::make_unique<TfrmContratoVexa>();
    f->show();
    return f;
  }
  void PreencherPagina(TfrmContratoVexa& f, int tipo, int pagina) {
    for (const auto& [nome, valor] : DadosValidos(tipo)[pagina])
      Definir(f, QString::fromLatin1(nome), QString::fromUtf8(valor));
  }
  void PreencherTudo(TfrmContratoVexa& f, int tipo) {
    for (std::size_t p = 0; p < DadosValidos(tipo).size(); ++p) PreencherPagina(f, tipo, static_cast<int>(p));
  }
  // Forward until page Pagina, with no message on the way.
  void IrPara(TfrmContratoVexa& f, int pagina) {
    while (f.PaginaAtiva() < pagina) {
      const int antes = f.PaginaAtiva();
      f.imgAvancarHOClick();
      ASSERT_EQ(f.PaginaAtiva(), antes + 1) << (mensagens.empty() ? std::string() : mensagens.back());
    }
    ASSERT_TRUE(mensagens.empty());
  }
  std::string Log() { return readFileBytes(gloArquivoLog); }

  TempDir dir;
  std::vector<std::string> mensagens;
  std::vector<PedidoDialogo> pedidos;
  std::function<void()> aoMostrar;
};

bool Visivel(QWidget* w) { return w->isVisibleTo(w->window()); }

}  // namespace

// Forward through every page of every kind with valid data: titles, the D/H/HO images, the
// preview on the last page (kind 1 at once), back from page 1 and from the last page.
TEST_F(ContratoVexa, ForwardThroughEveryPageOfEachKind) {
  for (int tipo = 0; tipo < kTiposContrato; ++tipo) {
    SCOPED_TRACE("tipo " + std::to_string(tipo));
    auto f = Criar(tipo);
    for (int t = 0; t < kTiposContrato; ++t) EXPECT_EQ(Visivel(f->Termo(t)), t == tipo);
    EXPECT_EQ(f->TermoVisivel()->objectName().toStdString(), NomeTermo(tipo));
    EXPECT_FALSE(f->TermoVisivel()->tabBar()->isVisible());
    PreencherTudo(*f, tipo);
    const auto& paginas = PaginasTermo(tipo);
    const int ultima = static_cast<int>(paginas.size()) - 1;
    for (int p = 0; p <= ultima; ++p) {
      SCOPED_TRACE("pagina " + std::to_string(p));
      EXPECT_EQ(f->PaginaAtiva(), p);
      EXPECT_EQ(f->lblTitulo->text().toStdString(), paginas[p].Titulo);
      EXPECT_EQ(f->TermoVisivel()->tabText(p).toStdString(), paginas[p].Titulo);
      EXPECT_EQ(Visivel(f->imgAvancarH), p < ultima);
      EXPECT_EQ(Visivel(f->imgAvancarD), p == ultima);
      EXPECT_FALSE(Visivel(f->imgAvancarHO));
      EXPECT_EQ(Visivel(f->imgVoltarH), p > 0);
      EXPECT_EQ(Visivel(f->imgVoltarD), p == 0);
      EXPECT_EQ(Visivel(f->imgVisualizarH), p == ultima);
      EXPECT_EQ(Visivel(f->imgVisualizarD), p < ultima);
      SalvarCapturaTela(f.get(), "contrato-tipo" + std::to_string(tipo) + "-pagina" + std::to_string(p));
      f->imgAvancarHOClick();
      EXPECT_TRUE(mensagens.empty()) << (mensagens.empty() ? "" : mensagens.front());
    }
    EXPECT_EQ(f->PaginaAtiva(), ultima);  // forward on the last page does nothing
    if (ultima == 0) continue;
    // Back from the last page keeps the preview.
    f->imgVoltarHOClick();
    EXPECT_EQ(f->PaginaAtiva(), ultima - 1);
    EXPECT_EQ(f->lblTitulo->text().toStdString(), paginas[ultima - 1].Titulo);
    EXPECT_TRUE(Visivel(f->imgVisualizarH));
    EXPECT_TRUE(Visivel(f->imgAvancarH));
    EXPECT_FALSE(Visivel(f->imgAvancarD));
    while (f->PaginaAtiva() > 1) f->imgVoltarHOClick();
    f->imgVoltarHOClick();
    EXPECT_EQ(f->PaginaAtiva(), 0);
    EXPECT_FALSE(Visivel(f->imgVoltarH));
    EXPECT_TRUE(Visivel(f->imgVoltarD));
    EXPECT_TRUE(Visivel(f->imgVisualizarH));
    f->imgVoltarHOClick();  // back on page 0 does nothing
    EXPECT_EQ(f->PaginaAtiva(), 0);
  }
}
