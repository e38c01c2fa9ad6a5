// The index-data panel offscreen on a real station database: its controls and their stacking, the
// CPF and CNPJ typed digit by digit, access and IMEI entry, the RG and CNPJ written when their
// fields are left, the keypad and the preload of an open package.
#include "foundation/untConsultarWEB.h"
#include "shell/grupos/acessos_indexador.h"
#include "tests/support/https_test_service.h"
#include "tests/workflow/captura_tela.h"
#include "tests/shell/indexador_teste.h"

namespace {

using namespace indexador_teste;
using archive_service::ReceivedRequest;
using archive_service::ServiceReply;

class GrupoIndexador : public IndexadorTeste {
 public:
  // Records every press of an add button, before its click adds anything: the button's Tag (the
  // access edit), the access typed there and the IMEI.
  void gravarInclusoes(std::vector<std::string>& incluidos) {
    for (const int posicao : {btnIncluirAcesso, btnIncluirAcesso2}) {
      QAbstractButton* botao = painel->Botao(posicao);
      QObject::connect(botao, &QAbstractButton::pressed, botao, [this, botao, &incluidos] {
        const int tagEdit = botao->property("Tag").toInt();
        incluidos.push_back(std::to_string(tagEdit) + ":" + edit(tagEdit)->maskedText().toStdString() + "|" +
                            edit(edtIMEI)->maskedText().toStdString());
      });
    }
  }
};

TEST_F(GrupoIndexador, BuildsTheThirtyTwoControlsInOrderUnderTheirNames) {
  gloExigeAcesso = 1;
  gloExigeCpfCnpj = 1;
  gloTipoCanal = "V";
  gloExigePdvDig = 1;
  ASSERT_NE(montar(), nullptr);
  const char* nomes[] = {"lblQuantidade",  "spnQuantidade",  "lblAcesso",       "edtAcesso",     "btnIncluirAcesso",
                         "lblCpfCnpj",     "edtCpfCnpj",     "lblRG",           "edtRG",         "lblProtocolo",
                         "edtProtocolo",   "btnVerificar",   "lblListaAcessos", "memListaAcessos", "lblIMEI",
                         "edtIMEI",        "lblMensagem",    "lblCodigoAgente", "edtCodigoAgente", "lblListaPDV",
                         "cbxListaPDV",    "lblPromocao",    "edtPromocao",     "btnStatusInspecao", "lblCodPDV",
                         "edtCodPDV",      "lblNomePDV",     "edtNomePDV",      "lblAcesso2",    "edtAcesso2",
                         "btnIncluirAcesso2", "pnlTeclado"};
  for (int p = 0; p < kQuantidadeControles; ++p) {
    ASSERT_NE(painel->Componente(p), nullptr) << p;
    EXPECT_EQ(painel->Componente(p)->objectName().toStdString(), nomes[p]);
    EXPECT_EQ(painel->Componente(p)->parentWidget(), painel);
  }
  EXPECT_EQ(painel->Rotulo(lblQuantidade)->text().toStdString(), "Linha(s) Vendido(s) (Max. 3)");
  EXPECT_EQ(painel->Rotulo(lblCodigoAgente)->text().toStdString(), "Código de Varejista");
  EXPECT_EQ(edit(edtCodigoAgente)->editMask().toStdString(), ">aa999.99999;1;_");
  EXPECT_EQ(edit(edtCpfCnpj)->editMask().toStdString(), "999.999.999-99;0;_");
  // The Tags tie each access edit to its add button and back.
  EXPECT_EQ(painel->Componente(edtAcesso)->property("Tag").toInt(), btnIncluirAcesso);
  EXPECT_EQ(painel->Componente(btnIncluirAcesso)->property("Tag").toInt(), edtAcesso);
  EXPECT_EQ(painel->Componente(edtAcesso2)->property("Tag").toInt(), btnIncluirAcesso2);
  EXPECT_EQ(painel->Componente(btnIncluirAcesso2)->property("Tag").toInt(), edtAcesso2);
  // Shown as the stacking says; the access edit has the focus.
  for (int p = 0; p < kQuantidadeControles; ++p)
    EXPECT_EQ(!painel->Componente(p)->isHidden(), painel->Pilha().Controles[static_cast<std::size_t>(p)].Visivel) << p;
  EXPECT_EQ(painel->Componente(btnVerificar)->x(), edit(edtCodigoAgente)->x() + 150 + 5);
  EXPECT_EQ(painel->Quantidade()->value(), 3);
  EXPECT_EQ(painel->Quantidade()->maximum(), 3);
}

TEST_F(GrupoIndexador, CpfAndCnpjTypedDigitByDigitRefuseWrongCheckDigits) {
  gloExigeCpfCnpj = 1;
  ASSERT_NE(montar(), nullptr);
  ui::MaskEdit* cpf = edit(edtCpfCnpj);
  digitar(cpf, "5299822472");
  EXPECT_TRUE(pedidos.empty()) << "ten digits are not checked yet";
  digitar(cpf, "4");  // 52998224724: wrong last check digit
  ASSERT_EQ(mensagens(), std::vector<std::string>{"CPF Inválido!"});
  EXPECT_EQ(cpf->maskedText(), QString());
  pedidos.clear();
  digitar(cpf, "52998224725");
  EXPECT_TRUE(pedidos.empty());
  EXPECT_EQ(cpf->maskedText().toStdString(), "52998224725");
  // Leaving the CPF field writes nothing; an incomplete CPF is emptied.
  sair(cpf);
  EXPECT_EQ(pacote()["pac_cpfcnpj"], "NULL");
  cpf->setMaskedText("529982");
  sair(cpf);
  EXPECT_EQ(cpf->maskedText(), QString());

  gloTipoPessoa = "J";
  ASSERT_NE(montar(), nullptr);
  ui::MaskEdit* cnpj = edit(edtCpfCnpj);
  EXPECT_EQ(painel->Rotulo(lblCpfCnpj)->text(), "CNPJ");
  digitar(cnpj, "11222333000182");
  EXPECT_EQ(mensagens(), std::vector<std::string>{"CNPJ Inválido!"});
  EXPECT_EQ(cnpj->maskedText(), QString());
  // An incomplete CNPJ is emptied on leaving and not written; a valid one is written; an empty
  // field is written as an empty value.
  digitar(cnpj, "1122233");
  sair(cnpj);
  EXPECT_EQ(cnpj->maskedText(), QString());
  EXPECT_EQ(pacote()["pac_cpfcnpj"], "NULL");
  digitar(cnpj, "11222333000181");
  sair(cnpj);
  EXPECT_EQ(pacote()["pac_cpfcnpj"], "11222333000181");
  cnpj->setMaskedText(QString());
  sair(cnpj);
  EXPECT_EQ(pacote()["pac_cpfcnpj"], "");
  EXPECT_EQ(linhas("SELECT * FROM tab_pacotes WHERE pac_owner = 'OUTRA'").front()["pac_cpfcnpj"], "NULL");
}

TEST_F(GrupoIndexador, AccessAndImeiEntryHandTheAccessToTheAddButton) {
  gloExigeAcesso = 1;
  gloUsaIMEI = true;
  gloExigeCpfCnpj = 1;
  std::vector<std::string> incluidos;
  ASSERT_NE(montar(), nullptr);
  gravarInclusoes(incluidos);
  ui::MaskEdit* acesso = edit(edtAcesso);
  ui::MaskEdit* imei = edit(edtIMEI);
  // The access edit takes digits only; letters are discarded by the key filter.
  digitar(acesso, "11a9b1234c5678");
  EXPECT_EQ(acesso->maskedText().toStdString(), "1191234567");
  EXPECT_EQ(acesso->editText().toStdString(), "(11)9123-4567");
  // Enter with 10 digits and no IMEI yet moves to the IMEI edit; nothing is added.
  enter(acesso);
  EXPECT_TRUE(incluidos.empty());
  digitar(imei, "35000000000000");
  enter(imei);
  ASSERT_EQ(incluidos, std::vector<std::string>{"3:1191234567|35000000000000"});
  EXPECT_EQ(acesso->maskedText(), QString());
  EXPECT_EQ(imei->maskedText(), QString());
  // Leaving a complete access field with an IMEI typed acts as Enter.
  digitar(imei, "350000000000001");
  digitar(acesso, "2198765432");
  sair(acesso);
  ASSERT_EQ(incluidos.size(), 2u);
  EXPECT_EQ(incluidos[1], "3:2198765432|350000000000001");
  // An IMEI typed without a complete access only sends the focus back; nothing is added.
  digitar(imei, "123");
  enter(imei);
  EXPECT_EQ(incluidos.size(), 2u);
}

TEST_F(GrupoIndexador, WithoutImeiEnterAddsWhenTheListIsShown) {
  gloExigeAcesso = 1;
  std::vector<std::string> incluidos;
  ASSERT_NE(montar(), nullptr);
  gravarInclusoes(incluidos);
  digitar(edit(edtAcesso), "119123456");
  enter(edit(edtAcesso));
  EXPECT_TRUE(incluidos.empty()) << "nine digits";
  digitar(edit(edtAcesso), "7");
  enter(edit(edtAcesso));
  EXPECT_EQ(incluidos, std::vector<std::string>{"3:1191234567|"});
  EXPECT_EQ(edit(edtAcesso)->maskedText(), QString());
  // The add button's handler put the access into the list and into the package.
  EXPECT_EQ(LinhasLista(painel->ListaAcessos()), std::vector<std::string>{"1191234567"});
  const auto acessos = linhas("SELECT * FROM tab_acessos WHERE pac_id = " + pacote()["pac_id"]);
  ASSERT_EQ(acessos.size(), 1u);
  EXPECT_EQ(acessos[0].at("ace_acesso"), "1191234567");
}

TEST_F(GrupoIndexador, TheRgIsWrittenToThePackageWhenItsFieldIsLeft) {
  gloExigeRG = 1;
  ASSERT_NE(montar(), nullptr);
  digitar(edit(edtRG), "123456789");
  sair(edit(edtRG));
  EXPECT_EQ(pacote()["pac_rg"], "123456789");
  // Without an open package nothing is written and a message says why.
  sql("DELETE FROM tab_pacotes WHERE pac_owner = " + TextoSQL(estacao));
  sair(edit(edtRG));
  EXPECT_EQ(mensagens().back(), kSemPacoteAberto);
}

TEST_F(GrupoIndexador, AgentCodeOfChannelAIsRequiredAndWrittenOnExitOtherChannelsAreNot) {
  gloTipoOperacao = "G";
  gloTipoCanal = "A";
  gloExigePdvDig = 1;
  ASSERT_NE(montar(), nullptr);
  sair(edit(edtCodigoAgente));
  EXPECT_EQ(mensagens(), std::vector<std::string>{
                             "O Atributo \"Código do Agente Credenciado\" é de preenchimento obrigatório."});
  digitar(edit(edtCodigoAgente), "ag12");
  sair(edit(edtCodigoAgente));
  EXPECT_EQ(pacote()["pac_pdv"], "AG12");

  gloTipoCanal = "V";
  ASSERT_NE(montar(), nullptr);
  digitar(edit(edtCodigoAgente), "AB12312345");
  sair(edit(edtCodigoAgente));
  EXPECT_EQ(pacote()["pac_pdv"], "AG12") << "a retailer code is written by the validation only";
}

TEST_F(GrupoIndexador, PromotionCodeIsKeptAndWritten) {
  gloExigeCodPromocao = 1;
  ASSERT_NE(montar(), nullptr);
  digitar(edit(edtPromocao), "promo7");
  sair(edit(edtPromocao));
  EXPECT_EQ(gloCodigoPromocao, "PROMO7");
  EXPECT_EQ(pacote()["pac_codigo_auxiliar"], "PROMO7");
  ASSERT_NE(montar(), nullptr);
  EXPECT_EQ(edit(edtPromocao)->maskedText().toStdString(), "PROMO7") << "the edit starts with the last code";
}

TEST_F(GrupoIndexador, PdvCodeShowsTheDefaultNameWithoutLookUp) {
  gloParametrosIndexador.ValidaPDV = 30;
  gloCodigoPDV = "0042";
  gloNomePDV = "Loja Centro";
  // The look-up asks the query service, which knows no such point of sale.
  HttpsTestService servico;
  servico->addRule([](const ReceivedRequest& r) -> std::optional<ServiceReply> {
    if (r.endpoint != "consulta") return std::nullopt;
    return ServiceReply::text("PDV inexistente.");
  });
  gloUrlConsulta = servico.url("/consulta") + "?usuario=op1&senha=s";
  const auto consultas = [&servico] { return servico->received("consulta").size(); };
  ASSERT_NE(montar(), nullptr);
  ui::MaskEdit* codigo = edit(edtCodPDV);
  EXPECT_EQ(codigo->text().toStdString(), "0042");
  codigo->selectAll();
  digitar(codigo, "004");
  EXPECT_EQ(edit(edtNomePDV)->text(), QString()) << "a three-character code empties the name";
  digitar(codigo, "2");
  EXPECT_EQ(edit(edtNomePDV)->text().toStdString(), "Loja Centro");
  EXPECT_EQ(consultas(), 0u);
  codigo->selectAll();
  digitar(codigo, "ab12");
  EXPECT_EQ(codigo->text().toStdString(), "AB12") << "typed in upper case";
  EXPECT_EQ(consultas(), 1u);
  gloUrlConsulta.clear();
}

TEST_F(GrupoIndexador, QuantityChangeKeepsTheValueAndReappliesTheList) {
  gloExigeAcesso = 1;
  const std::string id = pacote()["pac_id"];
  // Three accesses stored: the build loads them into the list.
  for (const char* acesso : {"1191234567", "2191234567", "3191234567"})
    sql("INSERT INTO tab_acessos(pac_id,ace_acesso) VALUES(" + id + "," + TextoSQL(acesso) + ")");
  ASSERT_NE(montar(), nullptr);
  ASSERT_EQ(LinhasLista(painel->ListaAcessos()).size(), 3u);
  painel->Quantidade()->stepDown();
  EXPECT_EQ(gloQuantidade, 2);
  // The list's exit ran: the list cut to the new quantity, the operator told, the package's
  // accesses written from the list.
  EXPECT_EQ(LinhasLista(painel->ListaAcessos()), (std::vector<std::string>{"1191234567", "2191234567"}));
  EXPECT_EQ(mensagens().size(), 1u);
  EXPECT_EQ(linhas("SELECT * FROM tab_acessos WHERE pac_id = " + id).size(), 2u);
}

TEST_F(GrupoIndexador, KeypadTypesIntoTheFocusedControl) {
  gloExigeCpfCnpj = 1;
  gloParametrosIndexador.LayoutQuiosque = true;
  ASSERT_NE(montar(), nullptr);
  QApplication::setActiveWindow(janela.get());
  ASSERT_FALSE(painel->Teclado()->isHidden());
  EXPECT_EQ(painel->Teclado()->geometry(), QRect(600, 55, 154, 205));
  ui::MaskEdit* cpf = edit(edtCpfCnpj);
  cpf->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), cpf);
  for (int d : {5, 2, 9, 9}) painel->BotaoTeclado(d)->click();
  EXPECT_EQ(cpf->maskedText().toStdString(), "5299");
  painel->BotaoTeclado(-1)->click();
  EXPECT_EQ(cpf->maskedText().toStdString(), "529");
  EXPECT_EQ(QApplication::focusWidget(), cpf) << "the keypad does not take the focus";
  EXPECT_EQ(painel->BotaoTeclado(-1)->width(), 101);
  // Typing the whole CPF from the keypad runs the same check as the keyboard.
  for (int d : {9, 8, 2, 2, 4, 7, 2, 4}) painel->BotaoTeclado(d)->click();
  EXPECT_EQ(mensagens(), std::vector<std::string>{"CPF Inválido!"});
}

TEST_F(GrupoIndexador, RightClickNeitherActivatesNorReachesTheEdit) {
  gloExigeCpfCnpj = 1;
  ASSERT_NE(montar(), nullptr);
  EXPECT_TRUE(EditMouseActivate(edit(edtCpfCnpj), Qt::RightButton));
  EXPECT_FALSE(EditMouseActivate(edit(edtCpfCnpj), Qt::LeftButton));
  EXPECT_FALSE(EditMouseActivate(painel->Quantidade(), Qt::RightButton)) << "not a mask edit";
  EXPECT_EQ(edit(edtCpfCnpj)->contextMenuPolicy(), Qt::NoContextMenu);
}

TEST_F(GrupoIndexador, ReenteringTheScreenPreloadsTheOpenPackage) {
  const auto id = pacote()["pac_id"];
  sql("UPDATE tab_pacotes SET pac_cpfcnpj = '52998224725', pac_pdv = 'AB12312345' WHERE pac_id = " + id);
  sql("INSERT INTO tab_acessos(pac_id,ace_acesso) VALUES(" + id + ",'1191234567')");
  sql("INSERT INTO tab_acessos(pac_id,ace_acesso,ace_imei) VALUES(" + id + ",'2191234567','350000000000001')");
  gloExigeAcesso = 1;
  gloExigeCpfCnpj = 1;
  gloTipoCanal = "V";
  gloExigePdvDig = 1;
  ASSERT_NE(montar(), nullptr);
  EXPECT_EQ(edit(edtCpfCnpj)->maskedText().toStdString(), "52998224725");
  EXPECT_EQ(edit(edtCodigoAgente)->editText().toStdString(), "AB123.12345");
  EXPECT_EQ(painel->ListaAcessos()->toPlainText().toStdString(), "1191234567\n2191234567|350000000000001");
  EXPECT_EQ(painel->Quantidade()->value(), 2);
  EXPECT_TRUE(pedidos.empty());
}

TEST_F(GrupoIndexador, ScreenshotOfTheIndexDataScreen) {
  gloExigeAcesso = 1;
  gloExigeAcesso2 = -1;
  gloExigeCpfCnpj = 1;
  gloExigeRG = 1;
  gloExigeCodPromocao = 1;
  gloUsaIMEI = true;
  gloLabelCompAcesso = "Principal";
  gloParametrosIndexador.ValidaPDV = 30;
  gloCodigoPDV = "0042";
  gloNomePDV = "Loja Centro";
  ASSERT_NE(montar(), nullptr);
  painel->ListaAcessos()->setPlainText("1191234567|350000000000001");
  edit(edtCpfCnpj)->setMaskedText("52998224725");
  const std::string arquivo = SalvarCapturaTela(janela.get(), "indexador");
  EXPECT_FALSE(arquivo.empty());
}

}  // namespace
