// The contract script: golden files of kinds 0 to 2, and its row in tab_contrato.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <cstdlib>

#include "contract/script_contrato.h"
#include "contract/untContratoVexa.h"
#include "database/script_banco.h"
#include "platform/ui/mask_edit.h"
#include "shell/globais.h"
#include "tests/support/banco_teste.h"
#include "tests/support/https_test_service.h"
#include "tests/support/respondedor_dialogo.h"
#include "workflow/reenviar_pacote.h"

namespace {

using Valores = std::vector<std::pair<const char*, const char*>>;

// Applies one name and value pair to the form, choosing the setter by the widget's runtime class.
// An unknown name fails with that name in the message, but ASSERT_NE returns from Definir alone,
// so Criar carries on with the next pair.
void Definir(TfrmContratoVexa& f, const char* nome, const char* valor) {
  QWidget* w = f.Controle(QString::fromLatin1(nome));
  ASSERT_NE(w, nullptr) << nome;
  const QString v = QString::fromUtf8(valor);
  // MaskEdit is tried before QLineEdit so that a widget matching both casts takes its value
  // through setMaskedText, not through plain setText.
  if (auto* m = qobject_cast<ui::MaskEdit*>(w)) {
    m->setMaskedText(v);
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->setEnabled(true);
    e->setText(v);
  } else if (auto* l = qobject_cast<QComboBox*>(w)) {
    // The value is appended and then selected by the last index, so it need not be among the
    // combo's items. With an empty list the count becomes 1 and index 0 is chosen; a duplicate
    // text still selects the appended item.
    l->addItem(v);
    l->setCurrentIndex(l->count() - 1);
  } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
    // Text stands in for a boolean here: "X" checks the box and "" unchecks it, which lets a case
    // switch off a box that is on by default or was set by an earlier pair.
    c->setChecked(!v.isEmpty());
  }
}

// Golden("tipo2") gives tests/contract/golden/tipo2.sql under ZALTOR_SOURCE_DIR. That variable
// must be set, because a std::string cannot be built from the null pointer getenv returns
// otherwise.
std::string Golden(const std::string& nome) {
  return std::string(std::getenv("ZALTOR_SOURCE_DIR")) + "/tests/contract/golden/" + nome + ".sql";
}

// Gives each test its own station database in a temporary folder and records the dialogs shown.
// GerarScriptContrato returns nothing to its caller here, so the tests judge it by pedidos,
// gloCpfCnpjContrato, the work folder and the rows Contratos reads back.
class ScriptContratoTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    UsarEstacaoServidorPC(dir);
    std::vector<std::string> schema;
    // The schema has to be filled before AbrirBancoEstacao receives it, since tab_contrato must
    // exist for the tests. If the opening fails, the fatal assertion skips the test body, while
    // TearDown still runs.
    MontarScriptBanco(schema);
    ASSERT_EQ(AbrirBancoEstacao("PC", kChaveTeste, schema), "True");
    ResponderDialogos(pedidos, respostas);
    RotinasContrato() = {};
    // A marker that no case expects. A test that later reads 52998224725 here knows that the code
    // under test wrote it and that it is not a leftover.
    gloCpfCnpjContrato = "00000000000";
  }
  // The dialog answerer works with members of this fixture, so it is removed before they are
  // destroyed. The customer number is cleared because it is a global that the next test would
  // otherwise inherit.
  void TearDown() override {
    DefinirRespondedorDialogo(nullptr);
    std::string r;
    InicializaDB(nullptr, true, 1, r);
    gloCpfCnpjContrato.clear();
  }
  // Builds a form of the given kind and fills it in the order of valores, so a later pair can
  // override an earlier one. gloTipoContrato is set before the constructor runs and keeps its
  // value after the return; a test therefore finishes with one form before creating the next.
  std::unique_ptr<TfrmContratoVexa> Criar(int tipo, const Valores& valores) {
    gloTipoContrato = tipo;
    auto f = std::make_unique<TfrmContratoVexa>();
    f->Chave = kChaveTeste;
    // The folder is the fixture's own, so a script written there can be found as
    // dir.file("contrato.sql").
    f->DiretorioTemp = dir.file("") + "/";
    for (const auto& [nome, valor] : valores) Definir(*f, nome, valor);
    return f;
  }
  // The script of a case against its golden file (ZALTOR_GRAVAR_GOLDEN=1 writes the file instead).
  void Comparar(const std::string& caso, int tipo, const Valores& valores, const std::string& cpfCnpj) {
    SCOPED_TRACE(caso);
    auto f = Criar(tipo, valores);
    std::string documento;
    // ScriptContrato builds the text and hands back the customer's number through documento.
    // Nothing is stored on this path, so the comparison needs no row in tab_contrato.
    const std::string bytes = BytesScriptContrato(ScriptContrato(*f, documento));
    EXPECT_EQ(documento, cpfCnpj);
    // The presence of the variable is what counts, whatever its value. The write comes before the
    // comparison, so a recording run compares the bytes with themselves; in that run only the
    // check of documento can still reveal a wrong result.
    if (std::getenv("ZALTOR_GRAVAR_GOLDEN")) writeFileBytes(Golden(caso), bytes);
    EXPECT_EQ(bytes, readFileBytes(Golden(caso)));
  }
  struct Linha {
    int id;
    // The kind as stored, one above the form's kind: a form of kind 0 is read back as 1.
    int tipo;
    std::string cpfCnpj;
    std::string arquivo;  // deciphered file; "<nenhum>" when the row has none
  };
  // Reads the table back through the database layer, ordered by con_id, so that the tests can
  // address rows by position with the newest last. Files are recovered one by one, and a row
  // without a file keeps the "<nenhum>" marker.
  std::vector<Linha> Contratos() {
    std::vector<Linha> r;
    auto q = CriarQueryDB("qryContratos");
    std::string res;
    // The three-argument IFNULL yields 0 for a null column and 1 otherwise. This separates a row
    // that has no file from one holding an empty file, which would both look like "" if only the
    // content were read.
    ConsultarDB(nullptr, "SELECT con_id, con_tipo, con_cpfcnpj, IFNULL(con_arquivo,0,1) AS tem FROM tab_contrato ORDER BY con_id",
                gloArquivoLog, "zaltor", kChaveTeste, q.get(), res);
    // EXPECT is used because a fatal ASSERT needs a function returning void, and this one returns
    // the rows.
    EXPECT_EQ(res, "True");
    for (q->first(); !q->eof(); q->next()) {
      Linha l{static_cast<int>(q->fieldByName("con_id").asInteger()), q->fieldByName("con_tipo").asInteger(),
              q->fieldByName("con_cpfcnpj").asString(), "<nenhum>"};
      if (q->fieldByName("tem").asInteger() == 1) {
        // The id in the name gives each row its own target, such as recuperado2.sql, so one row's
        // content cannot be taken for another's.
        const std::string nome = "recuperado" + std::to_string(l.id) + ".sql";
        RecuperarArquivoDB(nullptr, gloArquivoLog, nome, "zaltor", "tab_contrato", "con_id = " + std::to_string(l.id),
                           "con_arquivo", dir.file("") + "/", kChaveTeste, res);
        EXPECT_EQ(res, "True");
        l.arquivo = readFileBytes(dir.file(nome));
      }
      r.push_back(l);
    }
    return r;
  }

  // Declared first and therefore destroyed last, so the folder outlives the other members.
  TempDir dir;
  PortasDBTeste portas;
  std::vector<PedidoDialogo> pedidos;
  std::deque<std::string> respostas;
};

// The fullest kind 0 case, with an 11-digit number in a1Text3. The apostrophes exercise quoting
// inside SQL literals and the accented letters exercise the conversion to bytes. Three tests
// compare against its golden file, so a changed value here needs tipo0-cpf recorded again.
const Valores kTipo0Cpf = {
    {"a1Text3", "52998224725"},
    {"taText1", "JOANA D'ARC DA CONCEIÇÃO"},
    {"taCheck_Box2", "X"},
    {"taText4", "12.345.678-9"},
    {"taText5", "SSP"},
    {"taText6", "CNAE1"},
    {"taText2", "01-02-1980"},
    {"taText14", "SOLTEIRA"},
    {"taText17", "BRASILEIRA"},
    {"taText16", "MÃE"},
    {"taText15", "(11)2222-3333"},
    {"taText7", "NAO USADO"},
    {"taText8", "PROCURADOR"},
    {"taText13", "01310100"},
    {"taText9", "AV. SÃO JOÃO"},
    {"edtEnderecoNumero", "100"},
    {"taText10", "CENTRO"},
    {"taText11", "SÃO PAULO"},
    {"taText12", "SP"},
    {"taCheck_Box3", "X"},
    {"taCheck_Box5", "X"},
    {"taText19", "(11)9999-8888"},
    {"taCheck_Box12", "X"},
    {"taText18", "BLOQUEIO 'TEMPORÁRIO'"},
    {"taText21", "(11)9999-8888"},
    {"taText22", "MARCA X"},
    {"taText96", "4G"},
    {"taText23", "NF123"},
    {"taText24", "PLANO CONTROLE"},
    {"taText25", "SMS"},
    {"taText26", "DADOS"},
    {"taText28", "HOM-1"},
    {"taText29", "TITULAR"},
    {"taText30", "SIM"},
    {"taText31", "DESCONTO"},
    {"taText76", "BONUS"},
    {"taText43", "(21)3333-4444"},
    {"taCheck_Box26", "X"},
    {"taCheck_Box22", "X"},
    {"taCheck_Box23", ""},
    {"taText81", "joana@exemplo.com.br"},
    {"taCheck_Box37", ""},
    {"taCheck_Box38", "X"},
    {"taCheck_Box32", ""},
    {"taCheck_Box34", "X"},
    {"taText82", "LOJA CENTRO"},
    {"taText84", "VENDEDOR UM"},
    {"taText83", "L001"},
};

// Kind 0 again, but the number has 14 digits and goes into a2Text3 instead of a1Text3. No check
// box is set, so the golden file also pins what the form's initial states produce.
const Valores kTipo0Cnpj = {
    {"a2Text3", "11222333000181"},    {"taText1", "EMPRESA LTDA"}, {"taText4", "IE-123"}, {"taText5", "SSP"},
    {"taText2", "01-02-1990"},        {"taText7", "REPRESENTANTE"}, {"taText13", "20040020"}, {"taText9", "RUA A"},
    {"edtEnderecoNumero", "1"},       {"taText10", "B"},           {"taText11", "RIO DE JANEIRO"}, {"taText12", "RJ"},
    {"taText82", "LOJA"},             {"taText84", "V"},           {"taText83", "C"},
};

const Valores kTipo1 = {
    {"p1Text2", "52998224725"}, {"tpText1", "PEDRO ÁLVARES"},        {"p3Text2", "RG 1"},
    {"edtCEP", "01310100"},     {"tpText3", "RUA B, 20 - JARDIM"},   {"tpText4", "SÃO PAULO"},
    {"tpText5", "SP"},          {"tpText6", "(11)98765-4321"},       {"tpCheck_Box33", "X"},
    {"tpText7", "OPERADORA X"}, {"tpText8", "PORT-123"},            {"tpText9", "10/10/2026"},
    {"tpCheck_Box34", "X"},
};

// Unlike kTipo1, this case turns on both tpCheck_Box32 and tpCheck_Box33 and still fills tpText7,
// so its golden file fixes the script for that combination.
const Valores kTipo1Cnpj = {{"p2Text2", "11222333000181"}, {"tpText1", "EMPRESA"}, {"tpCheck_Box32", "X"},
                            {"tpCheck_Box33", "X"},       {"tpText7", "IGNORADA"}, {"tpCheck_Box35", "X"}};

// Two parties with different numbers: t2Text3 has 11222333000181 and t1Text7 has 11144477735. The
// tests expect the second as the contract's customer, so a mix-up between the parties shows at
// once.
const Valores kTipo2 = {
    {"t2Text3", "11222333000181"}, {"ttText1", "CEDENTE S.A."},     {"ttText2", "REP. CEDENTE"},
    {"ttText4", "IE-CEDENTE"},     {"ttText31", "SEFAZ"},          {"ttText5", "(11)1111-2222"},
    {"t1Text7", "11144477735"},    {"ttText6", "CESSIONÁRIO O'NEIL"}, {"ttText10", "PROC"},
    {"ttText14", "01.310-100"},    {"ttText11", "AV PAULISTA"},    {"edtNumero", "1000"},
    {"ttText12", "BELA VISTA"},    {"ttText13", "SÃO PAULO SP"},   {"ttText17", "05-06-1970"},
    {"ttText15", "ENGENHEIRO"},    {"ttText18", "SUPERIOR"},       {"ttText19", "CASADO"},
    {"ttCheck_Box13", "X"},        {"ttText20", "(11)3333-4444"},  {"ttText16", "BRASILEIRO"},
    {"ttText8", "RG-CESS"},        {"ttText9", "SSP"},             {"ttText21", "(11)9876-5432"},
    {"ttText22", "CONTA-9"},       {"ttText23", "APARELHO Z"},     {"ttText24", "LOJA"},
    {"ttText26", "VENDEDOR"},      {"ttText25", "L1"},
};

}  // namespace

TEST_F(ScriptContratoTeste, GoldenScriptsOfKindsZeroToTwo) {
  Comparar("tipo0-cpf", 0, kTipo0Cpf, "52998224725");
  Comparar("tipo0-cnpj", 0, kTipo0Cnpj, "11222333000181");
  // With no values at all the document must be empty and the script must still match its golden
  // file byte for byte.
  Comparar("tipo0-vazio", 0, {}, "");
  Comparar("tipo1-cpf", 1, kTipo1, "52998224725");
  Comparar("tipo1-cnpj", 1, kTipo1Cnpj, "11222333000181");
  Comparar("tipo2", 2, kTipo2, "11144477735");
  Comparar("tipo2-vazio", 2, {}, "");
}

// The stored row: kind + 1, the CPF or CNPJ, and the script's bytes; the file goes to the newest
// row of the customer and kind still without one, never an older one, and leaves the work folder.
TEST_F(ScriptContratoTeste, StoredRowTakesTheScript) {
  auto f = Criar(0, kTipo0Cpf);
  GerarScriptContrato(*f);
  // Failures are reported through dialogs, so an empty list means that no step failed.
  EXPECT_TRUE(pedidos.empty()) << (pedidos.empty() ? "" : pedidos[0].Mensagem);
  EXPECT_EQ(gloCpfCnpjContrato, "52998224725");
  const std::string bytes = readFileBytes(Golden("tipo0-cpf"));
  // Stored in the row, the script leaves the work folder.
  EXPECT_FALSE(std::filesystem::exists(dir.file("contrato.sql")));
  auto linhas = Contratos();
  // Fatal, because the lines below index into the vector.
  ASSERT_EQ(linhas.size(), 1u);
  EXPECT_EQ(linhas[0].tipo, 1);
  EXPECT_EQ(linhas[0].cpfCnpj, "52998224725");
  EXPECT_EQ(linhas[0].arquivo, bytes);

  // An older row of the same customer and kind whose file never arrived.
  std::string r;
  // Kind 2 is stored as 3, so this row has the same customer and kind as the contract generated
  // next, and its con_arquivo stays null. It is thus a second candidate for the file.
  AlterarDB(nullptr, 1, "zaltor", gloArquivoLog, kChaveTeste,
            "INSERT INTO tab_contrato(con_tipo,con_cpfcnpj) VALUES(3,'11144477735')", r);
  ASSERT_EQ(r, "True");
  auto t = Criar(2, kTipo2);
  GerarScriptContrato(*t);
  linhas = Contratos();
  ASSERT_EQ(linhas.size(), 3u);
  // If the older row had been picked, its script would appear at index 1 and the marker at index
  // 2.
  EXPECT_EQ(linhas[1].arquivo, "<nenhum>");
  EXPECT_EQ(linhas[2].tipo, 3);
  EXPECT_EQ(linhas[2].cpfCnpj, "11144477735");
  EXPECT_EQ(linhas[2].arquivo, readFileBytes(Golden("tipo2")));
  EXPECT_TRUE(pedidos.empty());
}

// The contract upload sends the stored script byte for byte, and the row leaves the table once
// the service took it.
TEST_F(ScriptContratoTeste, TheContractUploadSendsTheStoredScript) {
  auto f = Criar(0, kTipo0Cpf);
  GerarScriptContrato(*f);
  ASSERT_EQ(Contratos().size(), 1u);

  HttpsTestService servico;
  servico->addRule([](const archive_service::ReceivedRequest& r) -> std::optional<archive_service::ServiceReply> {
    // Returning nullopt means this rule gives no answer, so the acceptance below is sent only for
    // the endpoint and cod that the contract upload is expected to use.
    if (r.endpoint != "recepcao" || r.value("cod") != "21") return std::nullopt;
    return archive_service::ServiceReply::text("recebido@enviook901|15/12/2026|08:00:00");
  });
  // EnviarContratos takes its settings from globals, so their values are kept here and put back
  // straight after the call. The restoring precedes the assertions because a fatal one would leave
  // the test with the globals still changed.
  const std::string chaveAntes = ChaveDados, tempAntes = gloDiretorioTemp, urlAntes = gloUrlDestinoPacote;
  const auto tamanhoAntes = gloTamanhoPacote;
  gloTamanhoPacote = 20 * 1024 * 1024;
  // Must be the key the form stored the script with, which Criar set to kChaveTeste; the
  // comparison below expects the deciphered bytes.
  ChaveDados = kChaveTeste;
  gloDiretorioTemp = dir.file("") + "/";
  gloUrlDestinoPacote = servico.url("/recepcao");
  EnviarContratos();
  ChaveDados = chaveAntes;
  gloDiretorioTemp = tempAntes;
  gloUrlDestinoPacote = urlAntes;
  gloTamanhoPacote = tamanhoAntes;

  const auto envios = servico->received("recepcao");
  ASSERT_EQ(envios.size(), 1u);
  // The stored kind is sent, so a form of kind 0 arrives as "1".
  EXPECT_EQ(envios[0].value("tipocontrato"), "1");
  EXPECT_EQ(envios[0].value("cpfcnpj"), "52998224725");
  ASSERT_EQ(envios[0].files.size(), 1u);
  EXPECT_EQ(envios[0].files[0].content, readFileBytes(Golden("tipo0-cpf")));
  EXPECT_TRUE(Contratos().empty());
}

// The fixed-line kinds store an empty script under the current contract's CPF or CNPJ (the
// assignee's for the fixed-line transfer), never the previous contract's.
TEST_F(ScriptContratoTeste, FixedLineKindsRecordTheirOwnCustomer) {
  // This contract leaves 11222333000181 in the global, which makes the next one a real check: a
  // stale number would be recorded again in the second row.
  auto f = Criar(3, {{"f2Text3", "11222333000181"}});
  GerarScriptContrato(*f);
  EXPECT_EQ(gloCpfCnpjContrato, "11222333000181");
  // Both parties are filled with different numbers, and the one from n1Text7 must win over
  // n1Text3.
  auto t = Criar(4, {{"n1Text3", "52998224725"}, {"n1Text7", "11144477735"}});
  GerarScriptContrato(*t);
  EXPECT_EQ(gloCpfCnpjContrato, "11144477735");
  const auto linhas = Contratos();
  ASSERT_EQ(linhas.size(), 2u);
  EXPECT_EQ(linhas[0].tipo, 4);
  EXPECT_EQ(linhas[0].cpfCnpj, "11222333000181");
  // An empty string, not "<nenhum>": the column holds a file of zero length and is not null.
  EXPECT_EQ(linhas[0].arquivo, "");
  EXPECT_EQ(linhas[1].tipo, 5);
  EXPECT_EQ(linhas[1].cpfCnpj, "11144477735");
  EXPECT_EQ(linhas[1].arquivo, "");
  EXPECT_TRUE(pedidos.empty());
}

// A failing step is shown with the database layer's text and ends the method.
TEST_F(ScriptContratoTeste, FailingInsertIsShown) {
  std::string r;
  // Without the table the insert cannot succeed, while building the script and writing it to the
  // work folder still can.
  AlterarDB(nullptr, 1, "zaltor", gloArquivoLog, kChaveTeste, "DROP TABLE tab_contrato", r);
  ASSERT_EQ(r, "True");
  auto f = Criar(1, kTipo1);
  GerarScriptContrato(*f);
  // Exactly one dialog shows that the method stopped at the first failure; going on to store the
  // file would have failed on the dropped table too.
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_NE(pedidos[0].Mensagem, "True");
  EXPECT_FALSE(pedidos[0].Mensagem.empty());
  EXPECT_EQ(pedidos[0].Caption, "Zaltor QZ - Atenção");
  // The number and the script file are both in place although the insert failed, so they are
  // produced before it. The file stays in the work folder because it leaves only after being
  // stored.
  EXPECT_EQ(gloCpfCnpjContrato, "52998224725");
  EXPECT_EQ(readFileBytes(dir.file("contrato.sql")), readFileBytes(Golden("tipo1-cpf")));
}
