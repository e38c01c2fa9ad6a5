// The query service's requests and reply readers of the index-data and marketing screens.
#include "workflow/servico_consulta.h"

#include <gtest/gtest.h>

#include "workflow/acao_marketing.h"
#include "workflow/ponto_venda.h"

namespace {

// The address is cut at "?": what follows, closing "&" included, is the prefix, which is empty
// when there is no "?". A good reply must start with lower-case "ok" and its colon, so neither
// "OK:1|" nor a bare "ok" passes.
TEST(ServicoConsulta, EnderecoEPrefixo) {
  EXPECT_EQ(DividirEnderecoConsulta("https://h/consulta?usr=a&").Endereco, "https://h/consulta");
  EXPECT_EQ(DividirEnderecoConsulta("https://h/consulta?usr=a&").Prefixo, "usr=a&");
  EXPECT_EQ(DividirEnderecoConsulta("https://h/consulta").Prefixo, "");
  EXPECT_TRUE(RespostaOk("ok:1|"));
  EXPECT_FALSE(RespostaOk("OK:1|"));
  EXPECT_FALSE(RespostaOk("ok"));
}

// The whole text has to be a number. A leading blank, a trailing letter or an exponent gives no
// value instead of the digits that could be read, and twenty digits are refused rather than
// wrapped into an int.
TEST(ServicoConsulta, Inteiros) {
  EXPECT_EQ(LerInteiro("42"), 42);
  EXPECT_EQ(LerInteiro("-3"), -3);
  EXPECT_FALSE(LerInteiro(""));
  EXPECT_FALSE(LerInteiro("4x"));
  EXPECT_FALSE(LerInteiro(" 4"));
  EXPECT_FALSE(LerInteiro("1e3"));
  EXPECT_FALSE(LerInteiro("99999999999999999999"));
}

// An entry counts only once its "|" has arrived, so the unclosed tail "resto" is dropped. The page
// range follows the same rule for both of its numbers.
TEST(ServicoConsulta, EntradasEFaixa) {
  EXPECT_EQ(LerEntradas("a|b|resto"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(LerEntradas("sem barra"), std::vector<std::string>{});
  // ASSERT rather than EXPECT, because the next lines dereference the result.
  ASSERT_TRUE(LerFaixaPaginas("2|4|"));
  EXPECT_EQ(LerFaixaPaginas("2|4|")->Primeira, 2);
  EXPECT_EQ(LerFaixaPaginas("2|4|")->Fim, 4);
  EXPECT_FALSE(LerFaixaPaginas("2|x|"));
  EXPECT_FALSE(LerFaixaPaginas("2|4"));  // the end number lacks its "|"
  EXPECT_FALSE(LerFaixaPaginas(""));
}

TEST(ServicoConsulta, CorposDaVerificacao) {
  // The line and the CPF/CNPJ travel between encoded quotes (%27), while the protocol and the
  // stage go bare.
  EXPECT_EQ(CorpoConsultarInspecao("1199999999", "52998224725", "123", 2),
            "&cod=7&msisdn=%271199999999%27&cpfcnpj=%2752998224725%27&protocolo=123&etapa=2");
  EXPECT_EQ(CorpoConsultarIrregularidades(false, "1199999999", "52998224725", "7"),
            "&cod=2&msisdn=%271199999999%27&cpfcnpj=%2752998224725%27&protocolo=7");
  // The flag changes cod from 2 to 22. Empty values keep their fields and quotes.
  EXPECT_EQ(CorpoConsultarIrregularidades(true, "", "", ""), "&cod=22&msisdn=%27%27&cpfcnpj=%27%27&protocolo=");
  // An operator's quote is doubled and an "&" cannot add a field.
  EXPECT_EQ(CorpoContagemPDVs(" AB'1&x=2 "), "&cod=4&total=sim&pdv=%27AB%27%271%26x%3D2%27");
  // A page spans 1000 rows counted from page 0: page 2 asks for 2 * 1000 up to 3 * 1000.
  EXPECT_EQ(CorpoPaginaPDVs(2, "D1"), "&cod=4&vlrInicial=2000&vlrFinal=3000&pdv=%27D1%27");
}

// Accepted codes keep the reply's order. Text that is no number and the second 5 go to the ignored
// list instead of failing the whole reply.
TEST(ServicoConsulta, CodigosDeDocumentos) {
  std::vector<std::string> ignorados;
  EXPECT_EQ(LerCodigosDocumentos("5|3|x|5|7|", ignorados), (std::vector<int>{5, 3, 7}));
  EXPECT_EQ(ignorados, (std::vector<std::string>{"x", "5"}));
  ignorados.clear();
  EXPECT_TRUE(LerCodigosDocumentos("", ignorados).empty());
  EXPECT_TRUE(ignorados.empty());
}

// The first part is the field and the second the message; a reply without "|" is all message.
TEST(ServicoConsulta, RecusaDeInspecao) {
  EXPECT_EQ(LerRecusaInspecao("http://x|Pendente").Campo, "http://x");
  EXPECT_EQ(LerRecusaInspecao("http://x|Pendente").Texto, "Pendente");
  EXPECT_EQ(LerRecusaInspecao("|Pendente").Campo, "");
  EXPECT_EQ(LerRecusaInspecao("Erro consultando página da WEB.").Texto, "Erro consultando página da WEB.");
}

TEST(PontoVenda, CorpoCompartilhadoComOLogin) {
  // "ã" is sent as the single byte E3, not as the two bytes of UTF-8. Without a PDV code the
  // codPDV field is left out altogether.
  EXPECT_EQ(CorpoValidarPDV(9, "joão", std::nullopt), "&cod=9&codUsuario=jo%E3o");
  EXPECT_EQ(CorpoValidarPDV(9, "ana", std::string(" ab12 ")), "&cod=9&codUsuario=ana&codPDV=ab12");
}

TEST(PontoVenda, UltimoParCompleto) {
  struct Caso {
    std::string resposta;
    PontoVenda esperado;
  } casos[] = {
      {"ok:1|Loja A|2|Loja B|", PontoVenda{"2", "Loja B"}},
      {"ok:1|Loja A|2|Loja B", PontoVenda{"1", "Loja A"}},  // the last pair lacks its "|"
      {"ok:", PontoVenda{}},
      {"ok:1|Loja", PontoVenda{}},
      {"ok:|Sem código|", PontoVenda{"", "Sem código"}},
  };
  // A reply that starts with "ok:" but holds no complete pair still parses and yields an empty
  // PontoVenda; a reply without "ok:" yields no list at all.
  for (const auto& c : casos) {
    const auto pares = LerParesPontoVenda(c.resposta);
    ASSERT_TRUE(pares) << c.resposta;
    EXPECT_EQ(UltimoPontoVenda(*pares), c.esperado) << c.resposta;
  }
  EXPECT_FALSE(LerParesPontoVenda("PDV inexistente"));
}

// An item reads as code, "_", one type digit, "-" and description. Other text after the digit is
// skipped, as in "5_1x-", but a second digit rejects the item. The unclosed "resto" is neither an
// action nor an ignored item.
TEST(AcaoMarketing, Itens) {
  std::vector<std::string> ignorados;
  const auto acoes = LerAcoesMarketing(
      "77_2-Bônus 10GB|5_1x-Tipo 1|9_0-Nada|A_1-Código ruim|8_12-Dois dígitos|"
      "6_-Sem tipo|4_1 sem traço|resto",
      ignorados);
  ASSERT_EQ(acoes.size(), 3u);
  EXPECT_EQ(acoes[0].Codigo, "77");
  EXPECT_EQ(acoes[0].Tipo, 2);
  EXPECT_EQ(acoes[0].Descricao, "Bônus 10GB");
  EXPECT_EQ(acoes[1].Codigo, "5");
  EXPECT_EQ(acoes[1].Tipo, 1);
  EXPECT_EQ(acoes[1].Descricao, "Tipo 1");
  EXPECT_EQ(acoes[2].Tipo, 0);
  EXPECT_EQ(ignorados,
            (std::vector<std::string>{"A_1-Código ruim", "8_12-Dois dígitos", "6_-Sem tipo", "4_1 sem traço"}));
}

// An empty promotion code removes vlrCOD, and a filled one is trimmed first. Pages span 200 rows,
// so page 2 runs from 400 to 600.
TEST(AcaoMarketing, Corpos) {
  ConsultaMarketing c{"1.0.3", 12, "11", "", "V"};
  EXPECT_EQ(CorpoContagemMarketing(c), "regra=1.0.3&total=sim&cod=12&vlrDDD=11&vlrOPR=V");
  EXPECT_EQ(CorpoPaginaMarketing(c, 2), "regra=1.0.3&vlrInicial=400&vlrFinal=600&cod=12&vlrDDD=11&vlrOPR=V");
  c.CodigoPromocao = "  PROMO1 ";
  EXPECT_EQ(CorpoContagemMarketing(c), "regra=1.0.3&total=sim&cod=12&vlrDDD=11&vlrCOD=PROMO1&vlrOPR=V");
  EXPECT_EQ(CorpoPaginaMarketing(c, 0),
            "regra=1.0.3&vlrInicial=0&vlrFinal=200&cod=12&vlrDDD=11&vlrCOD=PROMO1&vlrOPR=V");
}

}  // namespace
