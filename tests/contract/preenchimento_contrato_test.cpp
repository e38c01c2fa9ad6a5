// Filling the contract kinds' templates from the form's controls, read back after flattening.
#include "contract/preenchimento_contrato.h"

#include <gtest/gtest.h>

#include "platform/pdf/form_document.h"
#include "platform/pdf/page_renderer.h"
#include "temp_dir.h"
#include "tools/contract-templates/contract_templates.h"

namespace ct = contract_templates;
using Tipo = ControleContrato::Tipo;

namespace {

// The braces fill ControleContrato by position: name, kind, text, checked state. An edit always
// gets an unchecked state, and Cx below gives a check box an empty text, so a case states just the
// part that matters for its kind.
ControleContrato Ed(const char* nome, const char* texto) { return {nome, Tipo::Edicao, texto, false}; }
ControleContrato Cx(const char* nome, bool marcado) { return {nome, Tipo::Caixa, "", marcado}; }

// One row of the table test: the controls go in as the form would supply them, and each expected
// pair is looked up twice, first as a field value and then as text on the flattened pages.
struct CasoPreenchimento {
  const char* nome;
  int tipo;
  std::vector<ControleContrato> controles;
  std::vector<std::pair<const char*, const char*>> esperados;  // title, value
};

}  // namespace

// The title is the control name without its first two characters and with the underscore turned
// into a space, so "taCheck_Box24" gives "Check Box24". Prefixes may therefore differ, as in
// "a1Text3" and "a2Text3", and still reach the same field.
TEST(PreenchimentoContrato, TitlesFollowTheControlNames) {
  EXPECT_EQ(TituloCampoContrato(Ed("taText1", "")), "Text1");
  EXPECT_EQ(TituloCampoContrato(Ed("a1Text3", "")), "Text3");
  EXPECT_EQ(TituloCampoContrato(Cx("taCheck_Box24", true)), "Check Box24");
  // A name that is nothing but the two-character prefix leaves an empty title.
  EXPECT_EQ(TituloCampoContrato(Ed("ab", "")), "");
}

TEST(PreenchimentoContrato, EachKindFillsItsFieldsSpecialTitlesAndCopies) {
  // Controls sharing a title compete for one field and blank ones do not claim it: in kind 1 both
  // "p1Text2" and "p2Text2" are empty, so "p3Text2" supplies "Text2". Address numbers have no
  // field of their own here; they are joined to the street with a comma, and a blank number still
  // leaves "RUA C, ". Copy targets depend on the kind: "Text1" is repeated in "Text88" for kinds 0
  // and 3, but in "Text30" for kinds 2 and 4.
  const std::vector<CasoPreenchimento> casos = {
      {"tipo 0 com CPF",
       0,
       {Ed("a1Text3", "12345678909"), Ed("a2Text3", ""), Ed("taText1", "JOSÉ ARAÚJO"), Ed("taText9", "RUA DAS FLORES"),
        Ed("edtEnderecoNumero", "12"), Cx("taCheck_Box5", true), Cx("taCheck_Box6", false), Ed("taText28", "HOM-1")},
       {{"Text3", "12345678909"},
        {"Text89", "12345678909"},
        {"Text1", "JOSÉ ARAÚJO"},
        {"Text88", "JOSÉ ARAÚJO"},
        {"Text9", "RUA DAS FLORES, 12"},
        {"Check Box5", "X"},
        {"Check Box6", ""},
        {"Text90", "HOM-1"}}},
      {"tipo 0 só com CNPJ",
       0,
       {Ed("a1Text3", ""), Ed("a2Text3", "11222333000181")},
       {{"Text3", "11222333000181"}, {"Text89", "11222333000181"}}},
      {"tipo 1 sem CPF nem CNPJ",
       1,
       {Ed("p1Text2", ""), Ed("p2Text2", ""), Ed("tpText1", "ANA"), Ed("p3Text2", "MG-12.345.678"),
        Cx("tpCheck_Box31", true)},
       {{"Text2", "MG-12.345.678"}, {"Text1", "ANA"}, {"Check Box31", "X"}}},
      {"tipo 2 cedente e cessionário",
       2,
       {Ed("t1Text3", ""), Ed("t2Text3", "11222333000181"), Ed("ttText1", "CEDENTE LTDA"), Ed("t1Text7", "98765432100"),
        Ed("t2Text7", ""), Ed("ttText21", "(11)9999-0000"), Ed("ttText22", "4455")},
       {{"Text3", "11222333000181"},
        {"Text7", "98765432100"},
        {"Text30", "CEDENTE LTDA"},
        {"Text28", "(11)9999-0000"},
        {"Text29", "4455"}}},
      {"tipo 3 endereços",
       3,
       {Ed("f1Text3", "12345678909"), Ed("afText9", "AV. BRASIL"), Ed("edtEnderecoNumeroFixa", "100"),
        Ed("afText70", "RUA B"), Ed("edtEnderecoNumeroFixaI", "7"), Ed("afText75", "RUA C"),
        Ed("edtEnderecoNumeroFixaC", ""), Ed("afText1", "ÍRIS"), Ed("afText28", "T")},
       {{"Text3", "12345678909"},
        {"Text9", "AV. BRASIL, 100"},
        {"Text70", "RUA B, 7"},
        {"Text75", "RUA C, "},
        {"Text88", "ÍRIS"},
        {"Text89", "12345678909"},
        {"Text90", "T"}}},
      {"tipo 4",
       4,
       {Ed("n1Text3", ""), Ed("n2Text3", ""), Ed("tfText1", "JOÃO"), Ed("n1Text7", ""), Ed("n2Text7", "11222333000181"),
        Ed("tfText21", "(21)3333-4444"), Ed("tfText22", "99")},
       {{"Text3", ""}, {"Text7", "11222333000181"}, {"Text30", "JOÃO"}, {"Text28", "(21)3333-4444"}, {"Text29", "99"}}},
  };
  TempDir dir;
  for (const auto& caso : casos) {
    const std::string modelo = dir.file(ct::TemplateFileName(caso.tipo));
    ct::WriteTemplate(modelo, caso.tipo);
    pdf::FormDocument formulario;
    // A fatal assertion leaves the whole test, so the cases after a template that fails to load do
    // not run.
    ASSERT_TRUE(formulario.load(modelo)) << caso.nome;
    PreencherFormularioContrato(formulario, caso.tipo, caso.controles);
    for (const auto& [titulo, valor] : caso.esperados) {
      // Field values have to be read before flattenAll, which leaves no field to ask.
      EXPECT_EQ(formulario.fieldValue(titulo), valor) << caso.nome << ": " << titulo;
    }
    // Flattened, no field is left and every value is text on the pages.
    EXPECT_EQ(formulario.flattenAll().fieldsLeft, 0) << caso.nome;
    // A separate reader opens the serialized bytes, so the checks below see what the saved
    // document holds and not the state kept by formulario.
    pdf::PageRenderer paginas;
    ASSERT_TRUE(paginas.load(formulario.bytes())) << caso.nome;
    // The text of all pages is pooled because the table does not say on which page a value
    // belongs. The line break keeps the end of one page from running into the start of the next.
    QString texto;
    for (int p = 1; p <= paginas.pageCount(); ++p) {
      EXPECT_EQ(paginas.formFieldCount(p), 0) << caso.nome << " página " << p;
      texto += paginas.pageText(p) + "\n";
    }
    // An empty expected value, such as that of "Check Box6", is contained in any text, so the
    // field comparison above is what checks it. "RUA C, " is searched for as "RUA C,".
    for (const auto& [titulo, valor] : caso.esperados) {
      // Text read from a page loses trailing blanks.
      EXPECT_TRUE(texto.contains(QString::fromUtf8(valor).trimmed())) << caso.nome << ": " << titulo << " = " << valor;
    }
  }
}

TEST(PreenchimentoContrato, AFieldThatAlreadyHoldsTextKeepsIt) {
  TempDir dir;
  const std::string modelo = dir.file("001.zlt");
  ct::WriteTemplate(modelo, 0);
  pdf::FormDocument formulario;
  ASSERT_TRUE(formulario.load(modelo));
  // Both fields are given text before the filling: "Text4" is an ordinary field, "Text88" the copy
  // target of "Text1".
  ASSERT_TRUE(formulario.setFieldValue("Text4", "VALOR DO MODELO"));
  ASSERT_TRUE(formulario.setFieldValue("Text88", "ANTIGO"));
  // The CPF edit comes first and fills "Text3"; the CNPJ edit then finds it filled.
  PreencherFormularioContrato(formulario, 0,
                              {Ed("a1Text3", "12345678909"), Ed("a2Text3", "11222333000181"), Ed("taText4", "DIGITADO"),
                               Ed("taText1", "NOVO")});
  // The first non-empty control wins, so the order of the list matters: with the two edits
  // swapped, the CNPJ would stay in the field.
  EXPECT_EQ(formulario.fieldValue("Text3"), "12345678909");
  EXPECT_EQ(formulario.fieldValue("Text4"), "VALOR DO MODELO");
  // Copies are set whatever the field held.
  EXPECT_EQ(formulario.fieldValue("Text88"), "NOVO");
}

TEST(PreenchimentoContrato, ThePreparedDocumentHoldsNoFieldAndShowsTheValues) {
  TempDir dir;
  const std::string modelo = dir.file("001.zlt");
  ct::WriteTemplate(modelo, 0);
  auto documento = PrepararContratoPDF(
      modelo, 0,
      {Ed("a1Text3", "12345678909"), Ed("taText1", "MARIA DA CONCEIÇÃO ÂNGELO"), Ed("taText9", "PRAÇA SÉ"),
       Ed("edtEnderecoNumero", "5"), Cx("taCheck_Box5", true), Ed("taText82", "LOJA CENTRO")});
  ASSERT_NE(documento, nullptr);
  // Filling and flattening must neither add nor drop a page of the template.
  ASSERT_EQ(documento->pageCount(), ct::PageCount(0));
  QString texto;
  for (int p = 1; p <= documento->pageCount(); ++p) {
    EXPECT_EQ(documento->formFieldCount(p), 0) << p;
    texto += documento->pageText(p) + "\n";
  }
  // "PRAÇA SÉ, 5" comes from two controls, the street in "taText9" and the number in
  // "edtEnderecoNumero".
  for (const char* valor : {"12345678909", "MARIA DA CONCEIÇÃO ÂNGELO", "PRAÇA SÉ, 5", "LOJA CENTRO"}) {
    EXPECT_TRUE(texto.contains(QString::fromUtf8(valor))) << valor;
  }
  // Page 1 holds the name; the last page its copy and the CPF's copy.
  EXPECT_TRUE(documento->pageText(1).contains(QStringLiteral("MARIA DA CONCEIÇÃO ÂNGELO")));
  // The page number is fixed here, so it has to follow any change in the length of the kind 0
  // template.
  EXPECT_TRUE(documento->pageText(11).contains(QStringLiteral("MARIA DA CONCEIÇÃO ÂNGELO")));
  EXPECT_TRUE(documento->pageText(11).contains(QStringLiteral("12345678909")));
}

TEST(PreenchimentoContrato, AnUnloadableTemplateGivesAnEmptyDocument) {
  TempDir dir;
  const std::string danificado = dir.file("001.zlt");
  ct::WriteTemplate(danificado, 0, ct::Variant::Damaged);
  // Two ways to fail are covered: a file that exists but is damaged, and a path where nothing was
  // written.
  for (const std::string& modelo : {danificado, dir.file("ausente.zlt")}) {
    auto documento = PrepararContratoPDF(modelo, 0, {Ed("taText1", "X")});
    // Failure shows as zero pages and not as a null pointer, so a caller has to test the page
    // count.
    ASSERT_NE(documento, nullptr);
    EXPECT_EQ(documento->pageCount(), 0) << modelo;
  }
}

TEST(PreenchimentoContrato, AnUnflattenableFieldStillGivesTheDocument) {
  TempDir dir;
  const std::string modelo = dir.file("003.zlt");
  // This template has a field that cannot be flattened. The document is still expected with its
  // full page count and the typed value readable on page 1, so a flattening failure is not treated
  // like a loading failure.
  ct::WriteTemplate(modelo, 2, ct::Variant::Unflattenable);
  auto documento = PrepararContratoPDF(modelo, 2, {Ed("ttText1", "CEDENTE")});
  ASSERT_EQ(documento->pageCount(), ct::PageCount(2));
  EXPECT_TRUE(documento->pageText(1).contains(QStringLiteral("CEDENTE")));
}
