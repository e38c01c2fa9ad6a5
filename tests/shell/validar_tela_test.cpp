// The screen validation on a real station database, with the index-data panel offscreen: every
// branch passing and failing, with what it wrote to the package row read back deciphered; the
// new point of sale of channel "X" created on the archive stand-in.
#include <sqlite3.h>

#include <QListWidget>
#include <filesystem>

#include "foundation/untConsultarWEB.h"
#include "foundation/untCriptografia.h"
#include "tests/support/https_test_service.h"
#include "tests/shell/indexador_teste.h"
#include "workflow/acao_marketing.h"

namespace {

using namespace indexador_teste;
using archive_service::ReceivedRequest;
using archive_service::ServiceReply;

// Fixture shared by the validation tests. A test sets the global options, builds the panel with
// montar(), fills in fields and calls validar(); the outcome is then read from three places: the
// messages shown, the screens recorded in visao and the rows of the station database.
class ValidarTela : public IndexadorTeste {
 public:
  // Emptiness is tested first because back() on an empty vector is undefined. Tests that validate
  // several times clear telasMostradas in between, or an earlier move would still count.
  bool moveuParaSeguinte() const { return !visao.telasMostradas.empty() && visao.telasMostradas.back() == 2; }
  std::string idPacote() { return pacote()["pac_id"]; }
  // The package's access rows, which the access list's exit writes again from the list.
  std::vector<std::map<std::string, std::string>> acessos() {
    // The ORDER BY gives the rows a fixed order, so tests may index them: acessos()[0] is the
    // lowest access number, whatever the insertion order.
    return linhas("SELECT * FROM tab_acessos WHERE pac_id = " + idPacote() + " ORDER BY ace_acesso");
  }
};

// Every requirement is switched on at once and then satisfied one at a time, so each message shows
// which check comes next: first access, second access, promotion, CPF. Reordering the checks
// breaks this test even if each one still works.
TEST_F(ValidarTela, GeneralBranchChecksInOrderAndWritesTheCpf) {
  gloExigeAcesso = 1;
  gloExigeAcesso2 = 1;
  gloExigeCodPromocao = 1;
  gloExigeCpfCnpj = 1;
  gloLabelCompAcesso = "Principal";
  gloLabelCompAcesso2 = "Secundária";
  ASSERT_NE(montar(), nullptr);

  EXPECT_FALSE(validar());
  EXPECT_EQ(mensagens().back(), "O Atributo \"Linha Principal\" é de preenchimento obrigatório.");
  // Three lines satisfy the first access but not a required second one (odd count).
  painel->ListaAcessos()->setPlainText("1191234567\n1191234568\n1191234569");
  EXPECT_FALSE(validar());
  EXPECT_EQ(mensagens().back(), "O Atributo \"Linha Secundária\" é de preenchimento obrigatório.");
  EXPECT_TRUE(acessos().empty()) << "the list's exit runs once the access checks passed";
  // Two numbers make an even count, which satisfies the second access. The trailing line break
  // adds no third access, as the two rows read back below confirm.
  painel->ListaAcessos()->setPlainText("1191234567\n1191234568\n");
  EXPECT_FALSE(validar());
  EXPECT_EQ(mensagens().back(), "O Atributo \"Promoção\" é de preenchimento obrigatório.");
  ASSERT_EQ(acessos().size(), 2u) << "the list's exit wrote the package's accesses";
  EXPECT_EQ(acessos()[0]["ace_acesso"], "1191234567");
  edit(edtPromocao)->setMaskedText("P1");
  EXPECT_FALSE(validar());
  EXPECT_EQ(mensagens().back(), "O Atributo \"CPF\" é de preenchimento obrigatório.");
  // An SQL null is read back as the text "NULL", so it is compared as a string here and in the
  // other tests.
  EXPECT_EQ(pacote()["pac_cpfcnpj"], "NULL") << "a failed check writes nothing";
  EXPECT_TRUE(visao.telasMostradas.empty());

  edit(edtCpfCnpj)->setMaskedText("52998224725");
  // The number of messages is remembered so that the successful run can be shown to add none.
  const auto antes = pedidos.size();
  EXPECT_TRUE(validar());
  EXPECT_EQ(pedidos.size(), antes);
  EXPECT_EQ(pacote()["pac_cpfcnpj"], "52998224725");
  EXPECT_TRUE(moveuParaSeguinte());
  EXPECT_EQ(gloTopo, 1);
}

// The field is completely filled under the CNPJ mask, yet the check still fails and its message
// asks for the CPF: a full mask alone does not satisfy it.
TEST_F(ValidarTela, CnpjOfFourteenDigitsCountsAsIncompleteForAPerson) {
  gloExigeCpfCnpj = 1;
  ASSERT_NE(montar(), nullptr);
  edit(edtCpfCnpj)->setEditMask(mascaras_indexador::kCnpj);
  edit(edtCpfCnpj)->setMaskedText("11222333000181");
  EXPECT_FALSE(validar());
  EXPECT_EQ(mensagens().back(), "O Atributo \"CPF\" é de preenchimento obrigatório.");
}

// Covers both sides of the switch: off, an empty code passes; on, an empty code stops the
// validation, while an unknown but filled code only produces the service's message.
TEST_F(ValidarTela, PointOfSaleCheckRequiresTheCodeOnlyWhenSwitchedOn) {
  ASSERT_NE(montar(), nullptr);
  EXPECT_TRUE(validar()) << "with the check off the hidden, empty code does not stop the validation";

  gloParametrosIndexador.ValidaPDV = 30;
  gloCodigoPDV = "";
  // The look-up asks the query service, which knows no such point of sale.
  HttpsTestService servico;
  // Returning nullopt declines the request, so this rule answers the "consulta" endpoint and
  // nothing else.
  servico->addRule([](const ReceivedRequest& r) -> std::optional<ServiceReply> {
    if (r.endpoint != "consulta") return std::nullopt;
    return ServiceReply::text("PDV inexistente.");
  });
  gloUrlConsulta = servico.url("/consulta") + "?usuario=op1&senha=s";
  ASSERT_NE(montar(), nullptr);
  EXPECT_FALSE(validar());
  EXPECT_EQ(mensagens().back(), "O Atributo \"PDV\" é de preenchimento obrigatório.");
  edit(edtCodPDV)->setMaskedText("0042");
  // The count of one also proves that the failed validation above, with the code still empty, sent
  // no request.
  EXPECT_EQ(servico->received("consulta").size(), 1u) << "typing a new 4-character code looks it up";
  EXPECT_EQ(mensagens().back(), "PDV inexistente.");
  EXPECT_TRUE(validar()) << "the look-up's answer does not stop the validation";
  // Validating looks the code up again, so the count goes from one to two even though the code has
  // not changed since it was typed.
  EXPECT_EQ(servico->received("consulta").size(), 2u);
  // The address is a global and the service ends with this test, so it is cleared to keep later
  // tests from calling a server that is gone.
  gloUrlConsulta.clear();
}

// The fields are complete from the start; gloInspecaoAprovada is the one thing that changes
// between the two calls, so it alone decides between a silent refusal and the move.
TEST_F(ValidarTela, InspectionModeMovesOnlyAfterAnApprovedVerification) {
  gloInspecaoOnline = true;
  gloEtapa = 2;
  gloExigeAcesso = 1;
  ASSERT_NE(montar(), nullptr);
  painel->ListaAcessos()->setPlainText("1191234567\n2191234567");
  edit(edtCpfCnpj)->setMaskedText("52998224725");
  edit(edtProtocolo)->setMaskedText("20261217001");
  EXPECT_FALSE(validar());
  EXPECT_TRUE(pedidos.empty()) << "not verified: nothing shown";
  EXPECT_TRUE(acessos().empty()) << "not verified: the list's exit did not run";

  gloInspecaoAprovada = true;
  EXPECT_TRUE(validar());
  EXPECT_EQ(acessos().size(), 2u) << "the list's exit wrote the package's accesses";
  auto p = pacote();
  EXPECT_EQ(p["pac_cpfcnpj"], "52998224725");
  // The list holds two accesses but this column takes only the first line; both numbers still get
  // their own row in tab_acessos.
  EXPECT_EQ(p["pac_ad_acesso"], "1191234567");
  EXPECT_EQ(p["pac_ad_protocolo"], "20261217001");
  EXPECT_EQ(p["pac_adicional"], "0");
}

// Two access rows are planted beforehand. After validation only the number typed in the field may
// remain, so old rows must be removed as well as the new one added.
TEST_F(ValidarTela, AdditionalSubmissionKeepsExactlyOneAccessRow) {
  gloTipoOperacao = "CP";
  gloExigeAcesso = 1;
  ASSERT_NE(montar(), nullptr);
  const std::string id = idPacote();
  sql("INSERT INTO tab_acessos(pac_id,ace_acesso) VALUES(" + id + ",'1100000000')");
  sql("INSERT INTO tab_acessos(pac_id,ace_acesso) VALUES(" + id + ",'1100000001')");
  edit(edtAcesso)->setMaskedText("2191234567");
  edit(edtCpfCnpj)->setMaskedText("52998224725");
  edit(edtProtocolo)->setMaskedText("123");
  EXPECT_FALSE(validar());
  EXPECT_TRUE(pedidos.empty()) << "the irregular documents were not listed yet: silent";

  gloIrregularidadesConsultadas = true;
  EXPECT_TRUE(validar());
  // This local variable hides the fixture's acessos() for the rest of the test; the rows are
  // selected by the package id saved earlier.
  const auto acessos = linhas("SELECT ace_acesso FROM tab_acessos WHERE pac_id = " + id);
  ASSERT_EQ(acessos.size(), 1u);
  EXPECT_EQ(acessos[0].at("ace_acesso"), "2191234567");
  auto p = pacote();
  EXPECT_EQ(p["pac_ad_acesso"], "2191234567");
  EXPECT_EQ(p["pac_ad_protocolo"], "123");
  EXPECT_EQ(p["pac_adicional"], "0");
}

// The result carries no quotes, so it must be purely digits before it goes into a statement. Outer
// blanks are trimmed, but a bad character rejects the whole value: "12 34" gives NULL, not 12 or
// 1234.
TEST_F(ValidarTela, TheProtocolReachesSqlAsDigitsOrNull) {
  EXPECT_EQ(ProtocoloSQL("20261217001"), "20261217001");
  EXPECT_EQ(ProtocoloSQL(" 42 "), "42");
  EXPECT_EQ(ProtocoloSQL(""), "NULL");
  EXPECT_EQ(ProtocoloSQL("1; DELETE FROM tab_pacotes"), "NULL");
  EXPECT_EQ(ProtocoloSQL("12 34"), "NULL");
}

// The list entry is stored by the part before its dash: "4711-Loja Centro" becomes "4711" in
// pac_codigo_auxiliar, while the typed code goes to pac_pdv.
TEST_F(ValidarTela, RetailerChannelWritesCodeAndListEntry) {
  gloTipoOperacao = "G";
  gloTipoCanal = "V";
  gloExigePdvDig = 1;
  gloExigePdvCom = 1;
  ASSERT_NE(montar(), nullptr);
  // Filled as the verify button fills it: no entry chosen yet.
  AcrescentarEntradasPDV(painel->ListaPDV(), {"4711-Loja Centro", "4712-Loja Sul"});
  // With both requirements on, a filled code is not enough: the list has entries but none is
  // chosen, so the validation still fails.
  edit(edtCodigoAgente)->setMaskedText("AB123.12345");
  EXPECT_FALSE(validar());
  EXPECT_EQ(mensagens().back(),
            "O Atributo \"Código de Varejista\" ou a \"Lista de Promotores\" é de preenchimento obrigatório.");
  painel->ListaPDV()->setCurrentIndex(0);
  EXPECT_TRUE(validar());
  auto p = pacote();
  EXPECT_EQ(p["pac_pdv"], "AB123.12345");
  EXPECT_EQ(p["pac_codigo_auxiliar"], "4711");
}

// The same empty code field gives a different message for each channel. The panel is built again
// after gloTipoCanal changes, so that it matches the new channel.
TEST_F(ValidarTela, DistributorAndAgentChannels) {
  gloTipoOperacao = "G";
  gloTipoCanal = "D";
  gloExigePdvDig = 1;
  ASSERT_NE(montar(), nullptr);
  EXPECT_FALSE(validar());
  EXPECT_EQ(mensagens().back(),
            "O Atributo \"Código do Distribuidor\" ou a \"Lista de PDVs\" é de preenchimento obrigatório.");
  gloTipoCanal = "A";
  ASSERT_NE(montar(), nullptr);
  EXPECT_FALSE(validar());
  EXPECT_EQ(mensagens().back(), "O Atributo \"Código do Agente Credenciado\" é de preenchimento obrigatório.");
  edit(edtCodigoAgente)->setMaskedText("AG1");
  EXPECT_TRUE(validar());
  EXPECT_EQ(pacote()["pac_pdv"], "NULL") << "channel A writes when the field is left, not here";
}

// Fixture for channel "X", where a name typed into the list is sent to the service to be created.
// Each test has its own service and registers the reply it needs through responder().
class PontoDeVendaNovo : public ValidarTela {
 public:
  void SetUp() override {
    // The base setup runs first, so the channel settings below are the last ones written before
    // the test.
    ValidarTela::SetUp();
    gloUrlConsulta = servico.url("/consulta") + "?usuario=op1&senha=s";
    gloTipoOperacao = "G";
    gloTipoCanal = "X";
    gloExigePdvDig = 1;
    gloExigePdvCom = 1;
  }
  void TearDown() override {
    // Cleared while the service still exists, since members are destroyed only after TearDown; no
    // later test then sees its address.
    gloUrlConsulta.clear();
    ValidarTela::TearDown();
  }
  // Answers only requests with cod "6" and declines the rest. The text is captured by copy because
  // the rule is kept and called after this method has returned.
  void responder(const std::string& texto) {
    servico->addRule([texto](const ReceivedRequest& r) -> std::optional<ServiceReply> {
      if (r.endpoint != "consulta" || r.value("cod") != "6") return std::nullopt;
      return ServiceReply::text(texto);
    });
  }
  HttpsTestService servico;
};

// Follows one creation through: "dist-9" is upper-cased to "DIST-9", the service replies "ok:987",
// and the part after the colon is stored as pac_codigo_auxiliar.
TEST_F(PontoDeVendaNovo, ATypedPointOfSaleIsCreatedOnTheServiceAndItsCodeWritten) {
  responder("ok:987");
  ASSERT_NE(montar(), nullptr);
  ASSERT_FALSE(painel->ListaPDV()->isEditable()) << "editable only after the look-up";
  // Done by hand because this test makes no look-up, which is what would otherwise open the list
  // for typing.
  TornarListaPDVEditavel(painel->ListaPDV());
  edit(edtCodigoAgente)->setMaskedText("dist-9");
  painel->ListaPDV()->setEditText("Loja & Cia 'Nova'");
  EXPECT_TRUE(validar());
  const auto pedidosServico = servico->received("consulta");
  ASSERT_EQ(pedidosServico.size(), 1u);
  EXPECT_EQ(pedidosServico[0].value("usuario"), "op1");
  EXPECT_EQ(pedidosServico[0].value("pdv"), "'DIST-9'");
  // The value is an SQL literal, so the quotes inside the name are doubled and one more pair
  // encloses it. The service receives it whole only if the & was escaped in the request.
  EXPECT_EQ(pedidosServico[0].value("desPDV"), "'Loja & Cia ''Nova'''") << "quoted, and the & did not add a field";
  EXPECT_EQ(visao.esperas, std::vector<std::string>{kEsperaIncluirPDV});
  EXPECT_EQ(visao.rotuloMontando, "Montando Tela. Favor aguardar...") << "the wait text is put back";
  auto p = pacote();
  EXPECT_EQ(p["pac_pdv"], "DIST-9");
  EXPECT_EQ(p["pac_codigo_auxiliar"], "987");
  EXPECT_EQ(gloRespostaConsulta, "ok:987");
}

// A reply that does not report success must leave no trace: the package row stays null, no screen
// is shown, and the user can correct the entry and try again.
TEST_F(PontoDeVendaNovo, AReplyWithoutOkIsShownUnchangedAndTheWizardStays) {
  responder("PDV já cadastrado para outro distribuidor.");
  ASSERT_NE(montar(), nullptr);
  edit(edtCodigoAgente)->setMaskedText("D1");
  TornarListaPDVEditavel(painel->ListaPDV());
  painel->ListaPDV()->setEditText("Loja Nova");
  EXPECT_FALSE(validar());
  EXPECT_EQ(mensagens().back(), "PDV já cadastrado para outro distribuidor.");
  EXPECT_EQ(pacote()["pac_pdv"], "NULL");
  EXPECT_TRUE(visao.telasMostradas.empty());
  EXPECT_TRUE(visao.avancar) << "the buttons are enabled again";

  // Neither a selected nor a typed entry.
  painel->ListaPDV()->setEditText("");
  EXPECT_FALSE(validar());
  EXPECT_EQ(
      mensagens().back(),
      "O Atributo \"Código do Distribuidor/Varejista/Agente\" e \"PDV/Promotor\" é de preenchimento obrigatório.");
}

// The entry is picked from the list rather than typed, so no creation request is needed and no
// reply is registered. What is tested is the hostile-looking code on its way through the field,
// the statement and the enciphered file.
TEST_F(PontoDeVendaNovo, TypedTextWithQuotesDashesAndSemicolonsIsStoredAsTypedAndTouchesNoOtherRow) {
  ASSERT_NE(montar(), nullptr);
  AcrescentarEntradasPDV(painel->ListaPDV(), {"12-Loja"});
  painel->ListaPDV()->setCurrentIndex(0);
  const std::string perigoso = "O'B--;DELETE FROM tab_pacotes;'";
  digitar(edit(edtCodigoAgente), QString::fromStdString(perigoso));
  EXPECT_EQ(edit(edtCodigoAgente)->maskedText().toStdString(), "O'B--;DELETE FROM TA");  // 20 places, upper case
  EXPECT_TRUE(validar());
  EXPECT_EQ(pacote()["pac_pdv"], "O'B--;DELETE FROM TA");
  EXPECT_EQ(pacote()["pac_codigo_auxiliar"], "12");
  // In the file the value is enciphered under the data key, quotes and all.
  std::string arquivoBanco;
  // Directory order is unspecified, so the first .1zt file is taken as a fallback and a file named
  // tab_pacotes replaces it whenever it turns up.
  for (const auto& e : std::filesystem::directory_iterator(gloDiretorioDB))
    if (e.path().extension() == ".1zt" && (arquivoBanco.empty() || e.path().stem() == "tab_pacotes"))
      arquivoBanco = e.path().string();
  sqlite3* db = nullptr;
  // Opened directly with SQLite, not through linhas(), which returns deciphered values; here the
  // stored form itself is wanted.
  ASSERT_EQ(sqlite3_open_v2(arquivoBanco.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* consulta = nullptr;
  // Packages without a code drop out through the null filter, so exactly one row is expected: one
  // SQLITE_ROW followed by SQLITE_DONE.
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT pac_pdv FROM tab_pacotes WHERE pac_pdv IS NOT NULL", -1, &consulta, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db);
  ASSERT_EQ(sqlite3_step(consulta), SQLITE_ROW);
  // Copied into a string at once, because SQLite's pointer stops being valid at the next step or
  // finalize.
  const std::string guardado = reinterpret_cast<const char*>(sqlite3_column_text(consulta, 0));
  EXPECT_EQ(sqlite3_step(consulta), SQLITE_DONE) << "no other row got the value";
  sqlite3_finalize(consulta);
  sqlite3_close(db);
  EXPECT_EQ(guardado.find('\''), std::string::npos) << guardado;
  EXPECT_EQ(CryptString(false, guardado, ChaveDados), "O'B--;DELETE FROM TA");

  // A package of another owner must keep its null code and its status, which shows that the text
  // did not widen the update or run as a statement.
  const auto outras = linhas("SELECT * FROM tab_pacotes WHERE pac_owner = 'OUTRA'");
  ASSERT_EQ(outras.size(), 1u);
  EXPECT_EQ(outras[0].at("pac_pdv"), "NULL");
  EXPECT_EQ(outras[0].at("pac_status"), "-1");
}

// ---- The other group types

class ValidarOutrosGrupos : public ValidarTela {
 public:
  // Changes the type of the first group on the first screen, which selects the branch validar()
  // takes. It must be called before validating.
  void usarTipo(const std::string& tipo) { gloTelas[0].Grupos[0].Tipo = tipo; }
  // Adds one page row for this station. Digitalizar true with comArquivo false makes a page still
  // waiting to be scanned; with both true the page is already scanned.
  void pagina(int documento, int numero, bool digitalizar, bool comArquivo) {
    sql("INSERT INTO tab_documentos_digitalizados(doc_codigo,dod_pagina,dod_extencao,dod_owner,dod_digitalizar,"
        "dod_ordem) VALUES(" +
        std::to_string(documento) + "," + std::to_string(numero) + ",'jpg'," + TextoSQL(estacao) + "," +
        (digitalizar ? "True" : "False") + ",1)");
    if (comArquivo)
      guardarArquivo("tab_documentos_digitalizados",
                     "doc_codigo = " + std::to_string(documento) + " AND dod_pagina = " + std::to_string(numero),
                     "dod_arquivo");
  }
  // A group panel of another kind: plain controls in creation order.
  QWidget* painelSimples(int controles) {
    // The window owns the panel, and the panel owns its controls, so nothing is deleted here.
    // Creation order matters because the controls are found by position.
    auto* p = new QWidget(janela.get());
    for (int i = 0; i < controles; ++i) new QLineEdit(p);
    visao.paineis = {p};
    p->show();
    return p;
  }
};

// Document 1 is the photo. With no row there is nothing to wait for; a row without a file blocks
// the move; storing the file in that same row releases it.
TEST_F(ValidarOutrosGrupos, PhotoScreenNeedsTheCapturedPicture) {
  usarTipo("FOTO");
  QWidget* p = painelSimples(4);
  EXPECT_TRUE(validar()) << "no photo asked for";
  visao.telasMostradas.clear();
  pagina(1, 1, true, false);
  EXPECT_FALSE(validar());
  EXPECT_EQ(mensagens().back(), kMensagemFotoPendente);
  (void)p;
  guardarArquivo("tab_documentos_digitalizados", "doc_codigo = 1", "dod_arquivo");
  EXPECT_TRUE(validar());
}

// Unlike the scanning screen, this one counts documents and ignores whether their files exist; it
// fails only while there is no page at all.
TEST_F(ValidarOutrosGrupos, PageCountScreenNeedsOneDocument) {
  usarTipo("PAGINADOR");
  EXPECT_FALSE(validar());
  EXPECT_EQ(mensagens().back(), kMensagemSemDocumento);
  pagina(5, 1, true, false);
  EXPECT_TRUE(validar()) << "pages still to scan already satisfy the check";
}

// Goes from no page, to one scanned page, to a second page of document 5 without its file, which
// alone makes the validation fail.
TEST_F(ValidarOutrosGrupos, ScanningScreenNeedsEveryPageScanned) {
  usarTipo("DIGITALIZADOR");
  EXPECT_TRUE(validar()) << "no page";
  visao.telasMostradas.clear();
  pagina(1, 1, true, false);  // the photo does not count here
  pagina(5, 1, true, true);
  EXPECT_TRUE(validar());
  visao.telasMostradas.clear();
  pagina(5, 2, true, false);
  gloEstacaoIsolada = true;
  QWidget* p = painelSimples(4);
  // Qt reports a focus widget only for the active window, so the window is activated before the
  // focus is checked.
  QApplication::setActiveWindow(janela.get());
  EXPECT_FALSE(validar());
  EXPECT_EQ(mensagens().back(), kMensagemDocumentosPendentes);
  // Only direct children are listed, so widgets nested inside the line edits cannot shift the
  // index; 2 is the third control created.
  EXPECT_EQ(QApplication::focusWidget(), p->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)[2])
      << "a stand-alone station focuses the scan button";
  EXPECT_TRUE(visao.telasMostradas.empty());
}

// The controls are built in a fixed order: label, list, label, code field. The chosen row is the
// index into gloAcoesMarketing, so row 1 gives the code "301".
TEST_F(ValidarOutrosGrupos, MarketingScreenWritesTheChosenAction) {
  usarTipo("ACAOMARKETING");
  gloTelas[0].Grupos[0].LabelConsulta = "Ação de Marketing";
  gloTelas[0].Grupos[0].Consulta = 55;
  auto* p = new QWidget(janela.get());
  new QLabel(p);
  auto* lista = new QListWidget(p);
  lista->addItems({"Chip grátis", "Desconto"});
  new QLabel(p);
  auto* codigo = new ui::MaskEdit(p);
  visao.paineis = {p};
  p->show();
  // The actions the service offered for the list, in list order.
  gloAcoesMarketing = {{"300", 1, "Chip grátis"}, {"301", 2, "Desconto"}};
  EXPECT_FALSE(validar());
  EXPECT_EQ(mensagens().back(), "É obrigatório o preenchimento da \"Ação de Marketing\".");
  lista->setCurrentRow(1);
  // Tag 2 makes the promotional code mandatory, so the empty field now fails although an action is
  // chosen.
  codigo->setProperty("Tag", 2);
  EXPECT_FALSE(validar());
  EXPECT_EQ(mensagens().back(), "É obrigatório o preenchimento do \"Código Promocional\".");
  // The quote in the code checks that it is stored as typed and does not end the SQL text early.
  codigo->setText("PROMO'X");
  EXPECT_TRUE(validar());
  const auto acoes = linhas("SELECT * FROM tab_acao_marketing");
  ASSERT_EQ(acoes.size(), 1u);
  EXPECT_EQ(acoes[0].at("amk_pacote"), idPacote());
  EXPECT_EQ(acoes[0].at("amk_codigo_promocional"), "PROMO'X");
  EXPECT_EQ(acoes[0].at("amk_codigo"), "301") << "the chosen action's code";

  // A disabled list with nothing chosen moves on without a row.
  visao.telasMostradas.clear();
  lista->clearSelection();
  lista->setEnabled(false);
  codigo->setProperty("Tag", 1);
  EXPECT_TRUE(validar());
  // The count is still one: that row comes from the earlier successful validation, and this pass
  // added none.
  EXPECT_EQ(linhas("SELECT * FROM tab_acao_marketing").size(), 1u);
  gloAcoesMarketing.clear();
}

// A type without a branch of its own returns false, with no message and no move, so the caller
// gets a refusal without an explanation.
TEST_F(ValidarOutrosGrupos, AnotherTypeDoesNothing) {
  usarTipo("RADIO");
  EXPECT_FALSE(validar());
  EXPECT_TRUE(pedidos.empty());
  EXPECT_TRUE(visao.telasMostradas.empty());
}

}  // namespace
