// The contract form's look-ups and plan lists against the archive stand-in, with the station's
// own database.
#include "contract/consultas_contrato.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <atomic>
#include <map>
#include <set>

#include "contract/comandos_plano.h"
#include "contract/untContratoVexa.h"
#include "database/script_banco.h"
#include "foundation/untConsultarWEB.h"
#include "platform/ui/mask_edit.h"
#include "tests/support/banco_teste.h"
#include "tests/support/https_test_service.h"
#include "tests/support/respondedor_dialogo.h"

namespace as = archive_service;

namespace {

// Every control of the visible term and its value ("X" for a ticked box).
std::map<std::string, std::string> Valores(const TfrmContratoVexa& f) {
  // Boxes and texts share one map of strings, so a single comparison covers the whole term. An
  // unticked box and an empty edit both read as "".
  std::map<std::string, std::string> r;
  for (const auto& c : f.ControlesTermo())
    r[c.Nome] = c.TipoControle == ControleContrato::Tipo::Caixa ? (c.Marcado ? "X" : "") : c.Texto;
  return r;
}

// What changed between two snapshots.
std::map<std::string, std::string> Mudancas(const std::map<std::string, std::string>& antes,
                                            const std::map<std::string, std::string>& depois) {
  std::map<std::string, std::string> r;
  for (const auto& [nome, valor] : depois) {
    // Both snapshots must come from the same term: at() throws for a control that the first one
    // lacks, and a control missing from the second goes unreported.
    if (antes.at(nome) != valor) r[nome] = valor;
  }
  return r;
}

// The reply is read by position, counted from 1 after "ok:". Field 2 is the sex, 3 the identity, 4
// its issuer, 6 the state registration, 8 and 9 the two representatives the tests tell apart as
// REPRES and PROCUR. Each field, the last included, needs its closing bar to be read.
const std::string kPessoa =
    "ok:MARIA D'ÁVILA|F|RG123|SSP|01-02-1980|IE999|CNAE7|REPRES|PROCUR|CASADA|(11)2222-3333|CONTATO|BRASILEIRA|";
const std::string kEndereco = "ok:RUA DAS ACÁCIAS|JARDIM|SÃO PAULO|SP|";

// Gives each test its own station database and a local HTTPS service. A test puts the replies in
// respostasServico under the request's "cod", makes the form with Criar, clicks its buttons, then
// compares the controls, the requests the service received and the dialogs recorded in pedidos.
class ConsultasContrato : public ::testing::Test {
 protected:
  void SetUp() override {
    UsarEstacaoServidorPC(dir);
    std::vector<std::string> schema;
    MontarScriptBanco(schema);
    ASSERT_EQ(AbrirBancoEstacao("PC", kChaveTeste, schema), "True");
    gloUrlConsulta = servico.url("/consulta") + "?usuario=zaltor&senha=s";
    // The routine table is global, so it is emptied before the contract module installs its own
    // entries. The hook that shows the contract is cleared afterwards, as the tests make their
    // forms through Criar.
    RotinasContrato() = {};
    InstalarContratoVexa();
    RotinasContrato().ExibirContrato = nullptr;
    ResponderDialogos(pedidos, respostas);
    // Returning nullopt declines the request. A test that adds its own rule for a code therefore
    // leaves that code out of respostasServico, or erases it first, so that this rule does not
    // answer in its place.
    servico->addRule([this](const as::ReceivedRequest& r) -> std::optional<as::ServiceReply> {
      if (r.endpoint != "consulta") return std::nullopt;
      // The callback runs before the reply is looked up, so it sees the form while the request is
      // still pending, and it also runs for a code that has no prepared reply.
      if (aoReceber) aoReceber(r);
      const auto it = respostasServico.find(r.value("cod"));
      if (it == respostasServico.end()) return std::nullopt;
      return as::ServiceReply::text(it->second);
    });
  }
  // The dialog responder, the routine table and the service address outlive the fixture, so they
  // are reset here. The responder was set up with this fixture's own pedidos and respostas, which
  // are gone once the test ends.
  void TearDown() override {
    DefinirRespondedorDialogo(nullptr);
    RotinasContrato() = {};
    gloUrlConsulta.clear();
    std::string r;
    InicializaDB(nullptr, true, 1, r);
  }
  // The contract kind is a global set before the form is constructed, and the remaining fields are
  // set before show(): the plan lists, and on line their requests, are already there when Criar
  // returns. Kinds 0 to 4 are told apart in the tests by the prefixes ta, tp, tt, af and tf of
  // their controls.
  std::unique_ptr<TfrmContratoVexa> Criar(int tipo, bool online = false) {
    gloTipoContrato = tipo;
    auto f = std::make_unique<TfrmContratoVexa>();
    f->Chave = kChaveTeste;
    f->ConexaoOnline = online;
    f->DiretorioTemp = dir.file("") + "/";
    f->show();
    return f;
  }
  // Runs one statement on the station's database with the test key. The ASSERT leaves only this
  // helper, so a failed statement marks the test as failed but the test's later lines still run.
  void Sql(const std::string& comando) {
    std::string r;
    AlterarDB(nullptr, 1, "zaltor", gloArquivoLog, kChaveTeste, comando, r);
    ASSERT_EQ(r, "True") << comando;
  }
  // Returns the requests with this code since the start of the test, oldest first as the service
  // lists them. Nothing clears that list, so callers compare against an earlier count or an
  // expected running total.
  std::vector<as::ReceivedRequest> Pedidos(const std::string& cod) {
    std::vector<as::ReceivedRequest> r;
    for (const auto& p : servico->received("consulta")) {
      if (p.value("cod") == cod) r.push_back(p);
    }
    return r;
  }
  // The log is read as Windows-1252 and turned into UTF-8, so accented text can be compared with
  // the literals of this source.
  std::string Log() { return windows1252ToUtf8(readFileBytes(gloArquivoLog)); }

  TempDir dir;
  PortasDBTeste portas;
  HttpsTestService servico;
  std::vector<PedidoDialogo> pedidos;
  std::deque<std::string> respostas;
  // Read by the service's rule on the service's own thread, so change it only between requests,
  // never while a click is waiting for its answer.
  std::map<std::string, std::string> respostasServico;
  std::function<void(const as::ReceivedRequest&)> aoReceber;  // runs on the service's thread
};

}  // namespace

// Each look-up button reads its edit, posts operation 20 with the value quoted, and fills exactly
// the controls of its table.
TEST_F(ConsultasContrato, EachButtonFillsExactlyItsControls) {
  // One button with the edit it reads, the value typed there, the name of the posted parameter and
  // the full set of controls it may change. The comparison is for equality, so a control missing
  // from preenche fails the case just as one not filled does.
  struct Caso {
    int tipo;
    const char* botao;
    const char* edicao;
    const char* valor;
    const char* campo;
    std::map<std::string, std::string> preenche;
  };
  // The sex F ticks taCheck_Box2. IE999 appears nowhere in this table because the identity field
  // is not empty, and the state registration only stands in for it when it is.
  const std::map<std::string, std::string> clienteTa = {
      {"taText1", "MARIA D'ÁVILA"}, {"taCheck_Box2", "X"},         {"taText4", "RG123"},    {"taText5", "SSP"},
      {"taText2", "01-02-1980"},    {"taText6", "CNAE7"},          {"taText7", "REPRES"},   {"taText8", "PROCUR"},
      {"taText14", "CASADA"},       {"taText15", "(11)2222-3333"}, {"taText16", "CONTATO"}, {"taText17", "BRASILEIRA"}};
  std::map<std::string, std::string> clienteAf;
  // Kind 3 has the same customer controls under another prefix: substr(2) drops "ta", so
  // "taText14" becomes "afText14" with the same value.
  for (const auto& [n, v] : clienteTa) clienteAf["af" + n.substr(2)] = v;
  // In kinds 2 and 4 the button decides which person field is used: a CPF look-up writes PROCUR
  // and, where there is an identity control, RG123, while a CNPJ look-up writes REPRES and IE999.
  // Some controls join two fields, such as "RG123 SSP" or "SÃO PAULO SP". The postcodes of these
  // kinds are typed with their punctuation, which is also posted.
  const std::vector<Caso> casos = {
      {0, "btnConsultarCPF", "a1Text3", "52998224725", "cpf", clienteTa},
      {0, "btnConsultarCNPJ", "a2Text3", "11222333000181", "cnpj", clienteTa},
      {0,
       "btnConsultarCEP",
       "taText13",
       "01310100",
       "cep",
       {{"taText9", "RUA DAS ACÁCIAS"}, {"taText10", "JARDIM"}, {"taText11", "SÃO PAULO"}, {"taText12", "SP"}}},
      {1, "btnConsultarCPF2", "p1Text2", "52998224725", "cpf", {{"tpText1", "MARIA D'ÁVILA"}, {"p3Text2", "RG123"}}},
      {1,
       "btnConsultarCNPJ2",
       "p2Text2",
       "11222333000181",
       "cnpj",
       {{"tpText1", "MARIA D'ÁVILA"}, {"p3Text2", "RG123"}}},
      {1,
       "btnConsultarCEP2",
       "edtCEP",
       "01310100",
       "cep",
       {{"tpText3", "RUA DAS ACÁCIAS - JARDIM"}, {"tpText4", "SÃO PAULO"}, {"tpText5", "SP"}}},
      {2,
       "btnConsultarCPF3",
       "t1Text3",
       "52998224725",
       "cpf",
       {{"ttText1", "MARIA D'ÁVILA"}, {"ttText4", "RG123 SSP"}, {"ttText2", "PROCUR"}, {"ttText5", "(11)2222-3333"}}},
      {2,
       "btnConsultarCNPJ3",
       "t2Text3",
       "11222333000181",
       "cnpj",
       {{"ttText1", "MARIA D'ÁVILA"}, {"ttText4", "IE999"}, {"ttText2", "REPRES"}, {"ttText5", "(11)2222-3333"}}},
      {2,
       "btnConsultarCPF4",
       "t1Text7",
       "52998224725",
       "cpf",
       {{"ttText6", "MARIA D'ÁVILA"},
        {"ttCheck_Box14", "X"},
        {"ttText8", "RG123"},
        {"ttText9", "SSP"},
        {"ttText17", "01-02-1980"},
        {"ttText10", "PROCUR"},
        {"ttText19", "CASADA"},
        {"ttText20", "(11)2222-3333"},
        {"ttText16", "BRASILEIRA"}}},
      {2,
       "btnConsultarCNPJ4",
       "t2Text7",
       "11222333000181",
       "cnpj",
       {{"ttText6", "MARIA D'ÁVILA"},
        {"ttCheck_Box14", "X"},
        {"ttText17", "01-02-1980"},
        {"ttText8", "IE999"},
        {"ttText10", "REPRES"},
        {"ttText20", "(11)2222-3333"}}},
      {2,
       "btnConsultarCEP3",
       "ttText14",
       "01.310-100",
       "cep",
       {{"ttText11", "RUA DAS ACÁCIAS"}, {"ttText12", "JARDIM"}, {"ttText13", "SÃO PAULO SP"}}},
      {4,
       "btnConsultarCPF5",
       "n1Text3",
       "52998224725",
       "cpf",
       {{"tfText1", "MARIA D'ÁVILA"},
        {"tfText4", "RG123"},
        {"tfText31", "SSP"},
        {"tfText2", "PROCUR"},
        {"tfText5", "(11)2222-3333"}}},
      {4,
       "btnConsultarCNPJ5",
       "n2Text3",
       "11222333000181",
       "cnpj",
       {{"tfText1", "MARIA D'ÁVILA"}, {"tfText4", "IE999"}, {"tfText2", "REPRES"}, {"tfText5", "(11)2222-3333"}}},
      {4,
       "btnConsultarCPF6",
       "n1Text7",
       "52998224725",
       "cpf",
       {{"tfText6", "MARIA D'ÁVILA"},
        {"tfCheck_Box14", "X"},
        {"tfText17", "01-02-1980"},
        {"tfText10", "PROCUR"},
        {"tfText19", "CASADA"},
        {"tfText20", "(11)2222-3333"},
        {"tfText16", "BRASILEIRA"}}},
      {4,
       "btnConsultarCNPJ6",
       "n2Text7",
       "11222333000181",
       "cnpj",
       {{"tfText6", "MARIA D'ÁVILA"},
        {"tfCheck_Box14", "X"},
        {"tfText17", "01-02-1980"},
        {"tfText10", "REPRES"},
        {"tfText20", "(11)2222-3333"}}},
      {4,
       "btnConsultarCEP4",
       "tfText14",
       "01.310-100",
       "cep",
       {{"tfText11", "RUA DAS ACÁCIAS"}, {"tfText12", "JARDIM"}, {"tfText13", "SÃO PAULO SP"}}},
      {4,
       "btnConsultarCEP6",
       "tfText35",
       "01.310-100",
       "cep",
       {{"tfText32", "RUA DAS ACÁCIAS"}, {"tfText33", "JARDIM"}, {"tfText34", "SÃO PAULO SP"}}},
      {3, "btnConsultarCPF7", "f1Text3", "52998224725", "cpf", clienteAf},
      {3, "btnConsultarCNPJ7", "f2Text3", "11222333000181", "cnpj", clienteAf},
      {3,
       "btnConsultarCEP5",
       "afText13",
       "01310100",
       "cep",
       {{"afText9", "RUA DAS ACÁCIAS"}, {"afText10", "JARDIM"}, {"afText11", "SÃO PAULO"}, {"afText12", "SP"}}},
      {3,
       "btnConsultarCEP7",
       "afText79",
       "01310100",
       "cep",
       {{"afText75", "RUA DAS ACÁCIAS"}, {"afText76", "JARDIM"}, {"afText77", "SÃO PAULO"}, {"afText78", "SP"}}},
      {3,
       "btnConsultarCEP8",
       "afText74",
       "01310100",
       "cep",
       {{"afText70", "RUA DAS ACÁCIAS"}, {"afText71", "JARDIM"}, {"afText72", "SÃO PAULO"}, {"afText73", "SP"}}},
  };
  // Catches a case lost from the table, which would otherwise leave a button untested without a
  // sign.
  ASSERT_EQ(casos.size(), 22u);
  respostasServico["20"] = kPessoa;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.botao);
    respostasServico["20"] = std::string(c.campo) == "cep" ? kEndereco : kPessoa;
    auto f = Criar(c.tipo);
    f->Mascara(c.edicao)->setMaskedText(c.valor);
    // Taken after the number is typed, so the typed edit itself does not count as a change made by
    // the look-up.
    const auto antes = Valores(*f);
    // The service still holds the requests of the earlier buttons, so each case checks for exactly
    // one more than before.
    const std::size_t enviados = Pedidos("20").size();
    f->Botao(c.botao)->click();
    const auto pedidosConsulta = Pedidos("20");
    ASSERT_EQ(pedidosConsulta.size(), enviados + 1);
    const auto& p = pedidosConsulta.back();
    // The single quotes are part of the posted value: the parameter arrives as '52998224725' with
    // the quotes around it.
    EXPECT_EQ(p.value(c.campo), "'" + std::string(c.valor) + "'");
    EXPECT_EQ(p.value("usuario"), "zaltor");
    EXPECT_EQ(p.path, "/consulta");
    std::map<std::string, std::string> esperado = c.preenche;
    // Kind 3's billing copy of a 40-character street keeps 16 characters.
    if (esperado.count("afText75")) esperado["afText75"] = std::string("RUA DAS ACÁCIAS").substr(0, 16);
    EXPECT_EQ(Mudancas(antes, Valores(*f)), esperado);
    // click() returns only when the reply has been handled, so the restored form, the hidden wait
    // panel and the absence of dialogs can be checked at once without running the event loop.
    EXPECT_TRUE(f->isEnabled());
    EXPECT_TRUE(f->Botao(c.botao)->isEnabled());
    EXPECT_FALSE(f->pnlConsulta->isVisibleTo(f.get()));
    EXPECT_TRUE(pedidos.empty());
  }
}

// Short replies leave the later controls empty; the identity comes from the state registration
// only when empty; a reply that is not "ok:" is shown as it came and changes nothing; a failing
// service is shown too.
TEST_F(ConsultasContrato, RepliesShortFailedAndIdentity) {
  auto f = Criar(0);
  f->Mascara("a1Text3")->setMaskedText("52998224725");
  // An old value in the control of field 13. The next reply ends after field 6, so finding this
  // control empty shows that a short reply clears it rather than leaving the earlier customer's
  // data.
  f->Edicao("taText17")->setText("ANTIGA");
  // Field 3 is empty here, so the identity control takes field 6, IE55. The M ticks the first box.
  respostasServico["20"] = "ok:JOSE|M||ORG|01-01-1970|IE55|";
  f->Botao("btnConsultarCPF")->click();
  EXPECT_EQ(f->Texto("taText1"), "JOSE");
  EXPECT_TRUE(f->Caixa("taCheck_Box1")->isChecked());
  EXPECT_EQ(f->Texto("taText4"), "IE55");
  EXPECT_EQ(f->Texto("taText6"), "");
  EXPECT_EQ(f->Texto("taText17"), "");
  // A sex that is neither M nor F unticks both boxes, including the one the reply before had
  // ticked. With RG1 in field 3 the state registration is not needed.
  respostasServico["20"] = "ok:JOSE|X|RG1|ORG|||||";
  f->Botao("btnConsultarCPF")->click();
  EXPECT_EQ(f->Texto("taText4"), "RG1");
  EXPECT_FALSE(f->Caixa("taCheck_Box1")->isChecked());
  EXPECT_FALSE(f->Caixa("taCheck_Box2")->isChecked());

  const auto antes = Valores(*f);
  respostasServico["20"] = "CPF não encontrado na base & tente novamente";
  f->Botao("btnConsultarCPF")->click();
  ASSERT_EQ(pedidos.size(), 1u);
  // The text reaches the dialog unchanged, with its single "&" neither doubled nor removed.
  EXPECT_EQ(pedidos[0].Mensagem, "CPF não encontrado na base & tente novamente");
  EXPECT_EQ(pedidos[0].Caption, "Zaltor QZ - Atenção");
  EXPECT_EQ(Valores(*f), antes);
  EXPECT_TRUE(f->isEnabled());
  EXPECT_TRUE(f->Botao("btnConsultarCPF")->isEnabled());

  servico->addRule([](const as::ReceivedRequest&) { return as::ServiceReply::text("falhou", 500); });
  // With the prepared reply erased the fixture's rule declines, and the rule just added answers
  // with status 500. Only the number of dialogs is checked afterwards, not the wording of the
  // message.
  respostasServico.erase("20");
  f->Botao("btnConsultarCPF")->click();
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(Valores(*f), antes);
  EXPECT_TRUE(f->isEnabled());
}

// A failing guard sends nothing: the customer buttons still restore the form and themselves, the
// transfer buttons do nothing at all, and the kind 2 postcode posts its untouched mask.
TEST_F(ConsultasContrato, GuardsAndTheWaitPanel) {
  respostasServico["20"] = kEndereco;
  auto f = Criar(0);
  // Ten digits, one short of a CPF's eleven, so the guard stops the look-up before any request.
  f->Mascara("a1Text3")->setMaskedText("5299822472");
  f->Botao("btnConsultarCPF")->click();
  EXPECT_TRUE(f->isEnabled());
  EXPECT_TRUE(f->Botao("btnConsultarCPF")->isEnabled());
  f->Botao("btnConsultarCEP")->click();  // empty postcode
  EXPECT_TRUE(Pedidos("20").empty());

  // While the request runs the form takes no input (the user-interface thread waits meanwhile).
  std::atomic<int> formularioHabilitado{-1};
  TfrmContratoVexa* form = f.get();
  // The callback takes form by reference, so pointing form at another contract below redirects it
  // without a new callback. The result is atomic because the service's thread writes it: -1 means
  // that no request came, 1 that the form was enabled, 0 that it was disabled.
  aoReceber = [&](const as::ReceivedRequest& r) {
    if (r.value("cod") == "20") formularioHabilitado = form->isEnabled() ? 1 : 0;
  };
  f->Mascara("taText13")->setMaskedText("01310100");
  f->Botao("btnConsultarCEP")->click();
  EXPECT_EQ(formularioHabilitado.load(), 0);
  EXPECT_TRUE(f->isEnabled());
  EXPECT_EQ(Pedidos("20").size(), 1u);

  // Kind 1 shows no wait panel.
  auto p = Criar(1);
  form = p.get();
  p->Mascara("edtCEP")->setMaskedText("01310100");
  p->Botao("btnConsultarCEP2")->click();
  // The form stays enabled during the request in this kind, so the callback replaces the 0 left by
  // the first form with 1.
  EXPECT_EQ(formularioHabilitado.load(), 1);
  EXPECT_EQ(Pedidos("20").size(), 2u);

  auto t = Criar(2);
  form = t.get();
  formularioHabilitado = -1;
  // Three digits fail the guard, and the count of requests stays at the two sent by the earlier
  // forms.
  t->Mascara("t1Text3")->setMaskedText("123");
  t->Botao("btnConsultarCPF3")->click();
  EXPECT_EQ(Pedidos("20").size(), 2u);
  t->TermoVisivel()->setCurrentIndex(1);
  t->Botao("btnConsultarCEP3")->click();
  ASSERT_EQ(Pedidos("20").size(), 3u);
  EXPECT_EQ(formularioHabilitado.load(), 0);
  // The reply fills street, district and city but not the postcode, so the edit still holds what
  // was posted. The next check shows that this is the mask's own characters and not an empty text.
  EXPECT_EQ(Pedidos("20").back().value("cep"), "'" + t->Texto("ttText14").toStdString() + "'");
  EXPECT_FALSE(t->Texto("ttText14").trimmed().isEmpty());
  EXPECT_TRUE(pedidos.empty());
  // The callback refers to local variables of this test, so it is removed before they go out of
  // scope.
  aoReceber = nullptr;
}

// Off line the lists show the stored plans, without a request; the plan chosen writes its
// approval number.
TEST_F(ConsultasContrato, OfflinePlansFromTheTable) {
  // A plan without a contract type is listed together with those of type 31. The five lists of
  // kind 0 therefore show plans 1, 2 and 3, while plan 4, of type 32, appears only in the lists of
  // kind 3.
  Sql("INSERT INTO tab_plano_contrato (plc_codigo, plc_descricao, plc_homologacao, plc_versao, plc_tipo_contrato) "
      "VALUES (1, 'PLANO UM', 'H-1', 3, NULL)");
  Sql("INSERT INTO tab_plano_contrato (plc_codigo, plc_descricao, plc_homologacao, plc_versao, plc_tipo_contrato) "
      "VALUES (2, 'PLANO DOIS', 'H-2', 3, 31)");
  Sql("INSERT INTO tab_plano_contrato (plc_codigo, plc_descricao, plc_homologacao, plc_versao, plc_tipo_contrato) "
      "VALUES (3, 'PLANO TRÊS', 'H-3', 4, 31)");
  Sql("INSERT INTO tab_plano_contrato (plc_codigo, plc_descricao, plc_homologacao, plc_versao, plc_tipo_contrato) "
      "VALUES (4, 'FIXO', 'F-1', 1, 32)");
  auto f = Criar(0);
  EXPECT_TRUE(servico->received("consulta").empty());
  for (const char* lista : {"taText24", "taText35", "taText46", "taText57", "taText68"}) {
    QComboBox* l = f->Lista(lista);
    ASSERT_EQ(l->count(), 3) << lista;
    EXPECT_EQ(l->itemText(2), QString::fromUtf8("PLANO TRÊS"));
    // No plan is chosen at first, so the form does not suggest the first one of the list.
    EXPECT_EQ(l->currentIndex(), -1);
  }
  EXPECT_EQ(f->Lista("cbxHomologacao")->count(), 3);
  for (const char* lista : {"afText23", "afText34", "afText45", "afText56"}) EXPECT_EQ(f->Lista(lista)->count(), 1);
  EXPECT_EQ(f->Lista("cbxHomologacaoFixa")->itemText(0), "F-1");
  QComboBox* l = f->Lista("taText46");
  l->setCurrentIndex(2);
  // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
  // emits it to run the code that writes the approval number.
  emit l->activated(2);
  EXPECT_EQ(f->Texto("taText50"), "H-3");
  // The drop-down is as wide as the widest plan plus 8 pixels, never narrower than the list.
  l->addItem(QString(60, QLatin1Char('W')));
  l->showPopup();
  EXPECT_EQ(l->view()->minimumWidth(), QFontMetrics(l->font()).horizontalAdvance(QString(60, QLatin1Char('W'))) + 8);
  l->hidePopup();
  QComboBox* curta = f->Lista("taText24");
  curta->showPopup();
  // Here the texts are short, so the list's own width can be the larger of the two values. "PLANO
  // TRÊS" is taken as the widest of the three plans.
  EXPECT_EQ(
      curta->view()->minimumWidth(),
      std::max(curta->width(), QFontMetrics(curta->font()).horizontalAdvance(QString::fromUtf8("PLANO TRÊS")) + 8));
  curta->hidePopup();
}

// On line each family asks for its plans with its stored version, runs the plan statements of
// the reply that touch the plan table alone, and skips (and logs) the rest.
TEST_F(ConsultasContrato, OnlinePlansRunOnlyPlanTableStatements) {
  // The stored version 7 is what the request for type 31 must carry as "ver". The row is also the
  // target of the UPDATE in the reply below.
  Sql("INSERT INTO tab_plano_contrato (plc_codigo, plc_descricao, plc_homologacao, plc_versao, plc_tipo_contrato) "
      "VALUES (1, 'ANTIGO', 'H-0', 7, 31)");
  // Seven pieces parted by bars, of which the first, fifth and sixth run. The third is refused
  // whole, its harmless INSERT included, because a second statement follows in the same piece. The
  // last names only the plan table but lacks its closing bar, so it counts as cut off and is not
  // run.
  respostasServico["31"] =
      "ok:INSERT INTO tab_plano_contrato (plc_codigo, plc_descricao, plc_homologacao, plc_versao, "
      "plc_tipo_contrato) VALUES (10, 'PLANO D''OURO', 'H-10', 8, 31)|"
      "DROP TABLE tab_contrato|"
      "INSERT INTO tab_plano_contrato (plc_codigo, plc_descricao) VALUES (11, 'X'); DELETE FROM tab_contrato|"
      "DELETE FROM tab_config_sistema|"
      "UPDATE tab_plano_contrato SET plc_descricao = 'RENOVADO' WHERE plc_codigo = 1|"
      "INSERT INTO tab_plano_contrato (plc_codigo, plc_descricao, plc_homologacao, plc_versao, plc_tipo_contrato) "
      "VALUES (12, 'TERCEIRO', 'H-12', 8, 31)|"
      "INSERT INTO tab_plano_contrato (plc_codigo, plc_descricao) VALUES (13, 'SEM FIM')";
  // A reply without "ok:" yields no statements, so the lists of type 32 stay empty while those of
  // type 31 are filled.
  respostasServico["32"] = "erro: serviço indisponível";
  // A witness row: had the DROP or either DELETE reached the database, the count of contracts at
  // the end would not be 1.
  Sql("INSERT INTO tab_contrato (con_tipo, con_cpfcnpj) VALUES (1, '52998224725')");
  // The plan request puts "cod" right after the stored body prefix, which therefore ends in "&".
  gloUrlConsulta = servico.url("/consulta") + "?usuario=zaltor&senha=s&";
  auto f = Criar(0, true);
  const auto p31 = Pedidos("31");
  const auto p32 = Pedidos("32");
  ASSERT_EQ(p31.size(), 1u);
  ASSERT_EQ(p32.size(), 1u);
  // What follows the "?" in gloUrlConsulta travels as the body of the request, with the code and
  // the version appended to it.
  EXPECT_EQ(p31[0].body, "usuario=zaltor&senha=s&cod=31&ver=7");
  EXPECT_EQ(p31[0].value("ver"), "7");
  EXPECT_EQ(p32[0].value("ver"), "");  // no fixed-line plan stored yet
  EXPECT_EQ(p31[0].value("usuario"), "zaltor");
  QComboBox* l = f->Lista("taText24");
  ASSERT_EQ(l->count(), 3);
  // Plan 1 renamed plus the new plans 10 and 12 make three. They are compared as a set, so the
  // order of the list does not matter here.
  std::set<QString> planos;
  for (int i = 0; i < l->count(); ++i) planos.insert(l->itemText(i));
  EXPECT_EQ(planos, (std::set<QString>{"RENOVADO", "PLANO D'OURO", "TERCEIRO"}));
  EXPECT_EQ(f->Lista("afText23")->count(), 0);
  // The other tables are untouched.
  auto q = CriarQueryDB("qryContratos");
  std::string r;
  ConsultarDB(nullptr, "SELECT con_id FROM tab_contrato", gloArquivoLog, "zaltor", kChaveTeste, q.get(), r);
  ASSERT_EQ(r, "True");
  EXPECT_EQ(q->recordCount(), 1);
  const std::string log = Log();
  for (const char* ignorado :
       {"Comando de plano ignorado: DROP TABLE tab_contrato",
        "Comando de plano ignorado: INSERT INTO tab_plano_contrato "
        "(plc_codigo, plc_descricao) VALUES (11, 'X'); DELETE",
        "Comando de plano ignorado: DELETE FROM tab_config_sistema",
        "Comando de plano sem terminação ignorado: INSERT INTO tab_plano_contrato (plc_codigo, plc_descricao) VALUES "
        "(13, 'SEM FIM')"})
    EXPECT_NE(log.find(ignorado), std::string::npos) << ignorado << "\n" << log;
  // The third plan's approval number.
  const int terceiro = l->findText("TERCEIRO");
  l->setCurrentIndex(terceiro);
  emit l->activated(terceiro);
  EXPECT_EQ(f->Texto("taText28"), "H-12");
}

TEST(ComandosPlano, WhichStatementsMayRun) {
  const std::pair<const char*, bool> casos[] = {
      {"INSERT INTO tab_plano_contrato (plc_codigo) VALUES (1)", true},
      {"  insert into TAB_PLANO_CONTRATO (plc_codigo) values (1);", true},
      {"UPDATE tab_plano_contrato SET plc_descricao = 'A;B -- /* DROP' WHERE plc_codigo = 1", true},
      {"DELETE FROM tab_plano_contrato WHERE plc_versao < 3", true},
      {"DELETE FROM tab_plano_contratos", false},
      {"DELETE FROM tab_contrato", false},
      {"DROP TABLE tab_plano_contrato", false},
      {"INSERT INTO tab_plano_contrato SELECT * FROM tab_config_sistema", false},
      {"UPDATE tab_plano_contrato SET plc_descricao = 'x'; DROP TABLE tab_pacotes", false},
      {"DELETE FROM tab_plano_contrato -- tudo", false},
      {"UPDATE tab_plano_contrato SET plc_descricao = 'sem fim", false},
      {"", false},
      // What a plan needs: literal values, the plan's columns, simple conditions.
      {"INSERT INTO tab_plano_contrato (plc_codigo, plc_descricao, plc_homologacao, plc_versao, plc_tipo_contrato) "
       "VALUES (7, 'PLANO D''ÁGUA', NULL, -2, 32), (8, 'B', '', 1.5, NULL)",
       true},
      {"UPDATE tab_plano_contrato SET plc_versao = 4, plc_homologacao = NULL WHERE plc_codigo IN (1, 2) AND "
       "(plc_tipo_contrato IS NULL OR plc_tipo_contrato = 31)",
       true},
      {"DELETE FROM tab_plano_contrato WHERE NOT plc_versao BETWEEN 1 AND 3 OR plc_codigo <> 9", true},
      {"DELETE FROM tab_plano_contrato", true},
      // Another table's data copied in, a huge value made, rows read back, other statements.
      {"UPDATE tab_plano_contrato SET plc_descricao = u.usu_senha FROM tab_usuario u WHERE u.usu_id = 1", false},
      {"UPDATE tab_plano_contrato SET plc_descricao = randomblob(1000000000)", false},
      {"INSERT INTO tab_plano_contrato (plc_codigo, plc_descricao) VALUES (1, zeroblob(1000000000))", false},
      {"INSERT INTO tab_plano_contrato (plc_codigo, plc_descricao) VALUES (1, X'00FF')", false},
      {"INSERT INTO tab_plano_contrato (plc_codigo, plc_descricao) VALUES (1, 'a') RETURNING *", false},
      {"DELETE FROM tab_plano_contrato RETURNING plc_descricao", false},
      {"DELETE FROM tab_plano_contrato WHERE plc_codigo IN (SELECT usu_id FROM tab_usuario)", false},
      {"DELETE FROM tab_plano_contrato WHERE plc_codigo = length(hex(randomblob(9)))", false},
      {"UPDATE tab_plano_contrato SET plc_versao = plc_versao + 1", false},
      {"UPDATE tab_plano_contrato SET plc_descricao = 'a' || 'b'", false},
      {"INSERT OR REPLACE INTO tab_plano_contrato (plc_codigo) VALUES (1)", false},
      {"INSERT INTO tab_plano_contrato (plc_codigo) VALUES (1) ON CONFLICT DO NOTHING", false},
      {"INSERT INTO tab_plano_contrato DEFAULT VALUES", false},
      {"UPDATE tab_plano_contrato SET \"plc_descricao\" = 'x'", false},
      {"UPDATE tab_plano_contrato SET usu_senha = 'x'", false},
      {"DELETE FROM tab_plano_contrato WHERE tab_usuario.usu_id = 1", false},
      {"DELETE FROM tab_plano_contrato WHERE plc_codigo = 1e9", false},
      {"WITH x AS (SELECT 1) DELETE FROM tab_plano_contrato", false},
      {"DELETE FROM tab_plano_contrato WHERE plc_codigo = 1;;", false},
      {"DELETE FROM tab_plano_contrato WHERE plc_codigo = -- x\n 1", false},
  };
  for (const auto& [comando, permitido] : casos) EXPECT_EQ(ComandoPlanoPermitido(comando), permitido) << comando;
  std::string descartado;
  // A bar closes each statement. "A", "B" and the empty piece between two bars are returned, while
  // "C", with no bar after it, is handed back apart so that the caller can log it.
  EXPECT_EQ(ComandosPlano("ok:A|B||C", descartado), (std::vector<std::string>{"A", "B", ""}));
  EXPECT_EQ(descartado, "C");
  EXPECT_TRUE(ComandosPlano("erro|A|", descartado).empty());
  // Fields count from 1. A field past the end, a last field without its closing bar and a reply
  // that does not begin with "ok:" each give an empty string, so a caller cannot tell them from a
  // field that was sent empty.
  EXPECT_EQ(CampoResposta("ok:a|b|", 2), "b");
  EXPECT_EQ(CampoResposta("ok:a|b|", 3), "");
  EXPECT_EQ(CampoResposta("ok:a|b", 2), "");
  EXPECT_EQ(CampoResposta("nok:a|", 1), "");
}

// A service that does not answer within the 30-second time-out: the transport's message is shown,
// nothing is filled, and the form and its button come back.
TEST_F(ConsultasContrato, LookUpTimeOut) {
  auto f = Criar(0);
  f->Mascara("a1Text3")->setMaskedText("52998224725");
  const auto antes = Valores(*f);
  // No reply is prepared for code 20 in this test, so the fixture's rule declines and this one
  // answers.
  servico->addRule([](const as::ReceivedRequest& r) -> std::optional<as::ServiceReply> {
    if (r.value("cod") != "20") return std::nullopt;
    as::ServiceReply resposta = as::ServiceReply::text(kPessoa);
    // The delayed reply is a complete, valid customer. If the form did wait for it, the controls
    // would be filled and the comparison with the earlier snapshot would fail.
    resposta.delay = std::chrono::seconds(40);
    return resposta;
  });
  const auto inicio = std::chrono::steady_clock::now();
  f->Botao("btnConsultarCPF")->click();
  // The limit lies between the 30-second time-out and the 40-second delay: it leaves 8 seconds for
  // a slow machine, and still shows that the click ended before the reply was due.
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(38));
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_FALSE(pedidos[0].Mensagem.empty());
  // rfind with position 0 looks only at the start of the text, so this checks that the message
  // does not begin with "ok:".
  EXPECT_EQ(pedidos[0].Mensagem.rfind("ok:", 0), std::string::npos);
  EXPECT_EQ(Valores(*f), antes);
  EXPECT_TRUE(f->isEnabled());
  EXPECT_TRUE(f->Botao("btnConsultarCPF")->isEnabled());
}
