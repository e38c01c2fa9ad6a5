// The rules of the access list's lines: the exit's cleaning, the change's cut, the paste and key
// checks, the add's duplicate and limit checks.
#include "workflow/lista_acessos.h"

#include <gtest/gtest.h>

namespace {

using Linhas = std::vector<std::string>;

// A line needs ten digits to stay. Without the IMEI it is cut to those ten; with it the whole line
// is kept, provided digits follow the "|". Duplicates are judged by the first ten characters, so
// "1199999999|123456789012345" falls to an earlier "1199999999" although it carries more. Excess
// is reported when lines are dropped over the limit: three lines with a limit of 1 set it, two
// with a limit of 2 do not.
TEST(LimparListaAcessos, TabelaDeCasos) {
  struct Caso {
    const char* nome;
    Linhas entrada;
    bool imei;
    int quantidade;
    Linhas saida;
    bool excesso;
  } casos[] = {
      {"curta e vazia removidas", {"11999", "", "1199999999"}, false, 5, {"1199999999"}, false},
      {"não numérica removida", {"11A9999999", "1199999999"}, false, 5, {"1199999999"}, false},
      {"sem IMEI a linha longa é cortada", {"1199999999|123456789012345"}, false, 5, {"1199999999"}, false},
      {"com IMEI a linha longa fica", {"1199999999|123456789012345"}, true, 5, {"1199999999|123456789012345"}, false},
      {"com IMEI 14 dígitos ainda é número", {"1199999999|12345678901234"}, true, 5, {"1199999999|12345678901234"},
       false},
      {"com IMEI não numérico é removida", {"1199999999|12345ABC", "2199999999"}, true, 5, {"2199999999"}, false},
      {"com IMEI sem número depois da barra", {"1199999999|"}, true, 5, {}, false},
      {"duplicadas: fica a primeira",
       {"1199999999", "2188888888", "1199999999|123456789012345"},
       true,
       5,
       {"1199999999", "2188888888"},
       false},
      {"limite com excesso", {"1199999999", "2199999999", "3199999999"}, false, 1, {"1199999999"}, true},
      {"no limite sem excesso", {"1199999999", "2199999999"}, false, 2, {"1199999999", "2199999999"}, false},
  };
  for (const auto& c : casos) {
    const ListaAcessosLimpa r = LimparListaAcessos(c.entrada, c.imei, c.quantidade);
    EXPECT_EQ(r.Linhas, c.saida) << c.nome;
    EXPECT_EQ(r.Excesso, c.excesso) << c.nome;
  }
  // The last argument adds the sentence about dropping the excess, for the cleaning that really
  // cuts the list. Without it the message just states the limit.
  EXPECT_EQ(MensagemLimiteAcessos(1, "Linha", true), "Limite Máximo de 1 Linha(s) Excedido!\r\nExcluindo excesso.");
  EXPECT_EQ(MensagemLimiteAcessos(2, "Linha", false), "Limite Máximo de 2 Linha(s) Excedido!");
}

// A "|" in position 11 lets the line run to 10 + 1 + 15 = 26 characters, so a 19-digit IMEI loses
// its last four. Any other line stops at ten, and a shorter one is left as it is.
TEST(CortarLinhaAcesso, Tabela) {
  EXPECT_EQ(CortarLinhaAcesso("1199999999"), "1199999999");
  EXPECT_EQ(CortarLinhaAcesso("11999999991"), "1199999999");  // no "|" at position 11
  EXPECT_EQ(CortarLinhaAcesso("1199999999|123456789012345"), "1199999999|123456789012345");
  EXPECT_EQ(CortarLinhaAcesso("1199999999|1234567890123456789"), "1199999999|123456789012345");
  EXPECT_EQ(CortarLinhaAcesso(""), "");
}

// The two checks differ on purpose of input: a paste may hold digits and line breaks, a typed
// character may be a digit or "|". One refused character refuses the whole paste.
TEST(ColagemAcessos, SoDigitosEQuebras) {
  EXPECT_TRUE(ColagemAcessosPermitida("1199999999\r\n2199999999\n"));
  EXPECT_FALSE(ColagemAcessosPermitida("11 99999999"));
  EXPECT_FALSE(ColagemAcessosPermitida("11-99999999"));
  EXPECT_FALSE(ColagemAcessosPermitida("1199999999|123"));  // the IMEI's "|" can only be typed
  EXPECT_TRUE(CaractereAcessoPermitido('7'));
  EXPECT_TRUE(CaractereAcessoPermitido('|'));
  EXPECT_FALSE(CaractereAcessoPermitido('a'));
  EXPECT_FALSE(CaractereAcessoPermitido(' '));
}

// An access is found by the part before the "|", so a line with an IMEI still blocks adding the
// same number again. The limit counts as reached when the list already holds that many lines,
// which means it has to be asked before adding.
TEST(IncluirAcesso, ListadoELimite) {
  const Linhas l = {"1199999999|123456789012345", "2199999999"};
  EXPECT_TRUE(AcessoListado(l, "1199999999"));
  EXPECT_TRUE(AcessoListado(l, "2199999999"));
  EXPECT_FALSE(AcessoListado(l, "3199999999"));
  EXPECT_TRUE(LimiteAcessosAtingido(l, 2));
  EXPECT_FALSE(LimiteAcessosAtingido(l, 3));
  EXPECT_FALSE(LimiteAcessosAtingido({"1199999999", ""}, 2));  // an empty last line does not count
  EXPECT_FALSE(LimiteAcessosAtingido({""}, 1));
}

// "\r\n", "\n" and "\r" each end one line, and a break at the end leaves an empty last line. Empty
// text gives one empty line, not an empty list, so callers that count must skip it. Joining uses
// "\n" alone, so the original kind of break is not restored.
TEST(LinhasAcessos, QuebrasDeLinha) {
  EXPECT_EQ(LinhasAcessos(""), Linhas{""});
  EXPECT_EQ(LinhasAcessos("a\r\nb\nc\r"), (Linhas{"a", "b", "c", ""}));
  EXPECT_EQ(TextoAcessos({"a", "b"}), "a\nb");
}

}  // namespace
