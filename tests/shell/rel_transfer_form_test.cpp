// The transfer report's filter window offscreen: its controls and places, the operation list and
// the shorter layout by client, the digit masks, the field exits' messages and the search with
// the preview hook, over a real station database.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "platform/ui/mask_edit.h"
#include "shell/controles_codigo.h"
#include "shell/untRelTransfer.h"
#include "shell/untZaltor.h"
#include "tests/shell/rel_transfer_fixture.h"
#include "tests/support/respondedor_dialogo.h"
#include "tests/workflow/captura_tela.h"

namespace {

// Adds the globals that the window reads, or calls through, to the station database of the base
// fixture.
class RelTransferForm : public RelTransferDados {
 protected:
  // These globals outlive each test, so they are reset here. The preview hook matters most: a test
  // may install one that refers to its own local variables, which are gone by the time the next
  // test runs.
  void TearDown() override {
    gloVisualizarRelTransfer = nullptr;
    gloNomeCliente.clear();
    gloListaDDD.clear();
    RelTransferDados::TearDown();
  }
};

TEST_F(RelTransferForm, ControlsInTheirPlacesForTheDefaultClient) {
  // The client name is set before the window is built, because the constructor already decides the
  // operation list and the layout by it.
  gloNomeCliente = "";
  TfrmRelTransfer form;
  EXPECT_EQ(form.objectName().toStdString(), "frmRelTransfer");
  EXPECT_EQ(form.windowTitle().toStdString(), "Relatório de Transferência - Parâmetros");
  EXPECT_EQ(form.size(), QSize(519, 297));
  EXPECT_EQ(form.gpbFiltro->geometry(), QRect(6, 60, 505, 231));
  EXPECT_EQ(form.Panel1->geometry(), QRect(0, 0, 519, 60));
  EXPECT_EQ(form.cbxStatus->geometry().topLeft(), QPoint(112, 14));
  EXPECT_EQ(form.cbxStatus->width(), 191);
  EXPECT_EQ(form.cbxStatus->count(), 3);
  EXPECT_EQ(form.cbxOperacao->count(), 10);
  EXPECT_EQ(form.cbxOperacao->currentText().toStdString(), "Todos");
  EXPECT_EQ(form.lblAcesso->text().toStdString(), "MSISDN:");
  EXPECT_EQ(form.edtDataFim->geometry().topLeft(), QPoint(112, 199));
  EXPECT_EQ(form.btnVisualizar->geometry(), QRect(315, 14, 175, 29));
  EXPECT_EQ(form.btnSair->geometry().topLeft(), QPoint(315, 139));
  EXPECT_EQ(form.btnExportar->text().toStdString(), "&Exportar Transferência(s)");
  // isHidden() is used because the window has not been shown yet; until then isVisible() is false
  // for every control.
  EXPECT_FALSE(form.edtCNPJ->isHidden());
  form.show();
  SalvarCapturaTela(&form, "frmRelTransfer");
}

// The report's pictures hold one 24 x 24 glyph each: every button shows it whole.
TEST_F(RelTransferForm, ButtonGlyphsAreWhole) {
  TfrmRelTransfer form;
  for (QPushButton* b : {form.btnVisualizar, form.btnExportar, form.btnLimparFiltro, form.btnSair}) {
    SCOPED_TRACE(b->text().toStdString());
    ASSERT_FALSE(b->icon().isNull());
    EXPECT_EQ(b->icon().availableSizes(QIcon::Normal), QList<QSize>{QSize(24, 24)});
    EXPECT_EQ(b->iconSize(), QSize(24, 24));
  }
}

TEST_F(RelTransferForm, QuindelarHidesCnpjAndAccessRows) {
  gloNomeCliente = "QUINDELAR";
  TfrmRelTransfer form;
  // The window and the filter box both lose 55 pixels, from 297 to 242 and from 231 to 176, and
  // the final date moves up from 199 to 145 to close the gap left by the hidden rows.
  EXPECT_EQ(form.size(), QSize(519, 242));
  EXPECT_EQ(form.gpbFiltro->height(), 176);
  EXPECT_TRUE(form.edtCNPJ->isHidden());
  EXPECT_TRUE(form.lblAcesso->isHidden());
  EXPECT_EQ(form.edtDataIni->geometry().topLeft(), QPoint(112, 119));
  EXPECT_EQ(form.edtDataFim->geometry().topLeft(), QPoint(112, 145));
  ASSERT_EQ(form.cbxOperacao->count(), 2);
  EXPECT_EQ(form.cbxOperacao->itemText(1).toStdString(), "Cartão de Crédito");
  form.show();
  SalvarCapturaTela(&form, "frmRelTransfer_QUINDELAR");
}

TEST_F(RelTransferForm, FieldExitsShowTheirMessages) {
  gloListaDDD = "11,21,31";
  TfrmRelTransfer form;
  struct Caso {
    ui::MaskEdit* edit;
    void (TfrmRelTransfer::*saida)();
    const char* texto;
    const char* mensagem;  // empty: no message
    const char* depois;
  };
  // The first CPF fails on its last check digit, where the rule gives 1 and not 2; the CNPJ fails
  // in the same way, since its last digit should be 1 and not 0. A refused number or access is
  // erased, whereas an incomplete date stays as typed, with blanks for the missing digits. An
  // empty date is accepted without a message.
  const Caso casos[] = {
      {form.edtCPF, &TfrmRelTransfer::edtCPFExit, "11111111112", "CPF Inválido!", ""},
      {form.edtCPF, &TfrmRelTransfer::edtCPFExit, "52998224725", "", "52998224725"},
      {form.edtCNPJ, &TfrmRelTransfer::edtCNPJExit, "11222333000180", "CNPJ Inválido!", ""},
      {form.edtAcesso, &TfrmRelTransfer::edtAcessoExit, "4133334444",
       "DDD não permitido pela operadora!\r\nDDDs disponíveis: |11,21,31", ""},
      {form.edtAcesso, &TfrmRelTransfer::edtAcessoExit, "2133334444", "", "2133334444"},
      {form.edtDataIni, &TfrmRelTransfer::edtDataIniExit, "10052", "Preenchimento da \"Data Inicial\" imcompleto.",
       "10/05/2   "},
      {form.edtDataFim, &TfrmRelTransfer::edtDataFimExit, "100520", "Preenchimento da \"Data Final\" imcompleto.",
       "10/05/20  "},
      {form.edtDataFim, &TfrmRelTransfer::edtDataFimExit, "", "", "/  /    "},
  };
  // All cases share one window, so the initial date is still incomplete when the final date is
  // tested. An exit must therefore judge only its own field.
  for (const auto& c : casos) {
    pedidos.clear();
    c.edit->setMaskedText(QString::fromStdString(c.texto));
    (form.*c.saida)();
    if (*c.mensagem) {
      ASSERT_EQ(pedidos.size(), 1u) << c.texto;
      EXPECT_EQ(pedidos[0].Mensagem, c.mensagem);
      EXPECT_EQ(pedidos[0].Caption, "Zaltor QZ - Atenção");
    } else {
      EXPECT_TRUE(pedidos.empty()) << c.texto;
    }
    EXPECT_EQ(c.edit->maskedText().toStdString(), c.depois) << c.texto;
  }
}

TEST_F(RelTransferForm, SearchHandsItsRowsToThePreviewAndClearGoesBack) {
  TfrmRelTransfer form;
  std::vector<std::int64_t> vistos;
  // Takes the place of the preview: it records the ids it is handed and reports an error text even
  // though it returns true.
  gloVisualizarRelTransfer = [&vistos](QWidget*, const DadosRelTransfer& d, std::string& erros) {
    for (const auto& p : d.pacotes) vistos.push_back(p.id);
    erros = "falha de fonte";
    return true;
  };
  // Index 1 is "Pendentes", hence packages 2 and 6 below.
  form.cbxStatus->setCurrentIndex(1);
  form.btnVisualizarClick();
  EXPECT_EQ(vistos, (std::vector<std::int64_t>{2, 6}));
  EXPECT_TRUE(form.Timer.isActive());
  EXPECT_EQ(form.Timer.interval(), 500);
  // Called by hand rather than waiting half a second. Afterwards the timer must be stopped, and
  // the click and the timer together must have shown one message.
  form.TimerTimer();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, "Erro gerando relatório: falha de fonte");
  EXPECT_FALSE(form.Timer.isActive());

  form.edtUsuario->setText("ana");
  form.edtDataIni->setMaskedText(QStringLiteral("01052011"));
  form.btnLimparFiltroClick();
  EXPECT_EQ(form.cbxStatus->currentIndex(), 0);
  EXPECT_TRUE(form.edtUsuario->text().isEmpty());
  // The cleared field shows its empty mask, with an underscore for each missing digit.
  EXPECT_EQ(form.edtDataIni->editText().toStdString(), "__/__/____");

  // No preview installed: said so, never silent.
  gloVisualizarRelTransfer = nullptr;
  pedidos.clear();
  // The filter is empty again, so this search finds packages and gets as far as the missing
  // preview; the message is not the one for an empty result.
  form.btnVisualizarClick();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_NE(pedidos[0].Mensagem.find("Erro gerando relatório"), std::string::npos);
}

}  // namespace

namespace {

TEST(RelTransferBotao, ReportButtonOpensTheWindowThroughItsHookOrSaysItCannot) {
  TfrmZaltorQZ principal;
  std::vector<PedidoDialogo> pedidos;
  std::deque<std::string> respostas;
  ResponderDialogos(pedidos, respostas);
  QWidget* dono = nullptr;
  gloAbrirRelatorioEnvios = [&dono](QWidget* owner) { dono = owner; };
  principal.btnRelatorio->click();
  // The hook must receive the main window itself as owner.
  EXPECT_EQ(dono, &principal);
  EXPECT_TRUE(pedidos.empty());

  // Not put together: a message, never a silent button.
  gloAbrirRelatorioEnvios = nullptr;
  principal.btnRelatorio->click();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, "Relatório de envios indisponível.");
  // The responder records into vectors local to this test, so it is removed before they go out of
  // scope.
  DefinirRespondedorDialogo(nullptr);
}

}  // namespace
