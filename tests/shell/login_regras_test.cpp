// The pure rules of the operator login: the off-line password hash and the point-of-sale replies.
#include <gtest/gtest.h>

#include "shell/ponto_venda_resposta.h"
#include "shell/senha_offline.h"

TEST(SenhaOffline, HashAcceptsOnlyItsPassword) {
  const std::string hash = GerarHashSenhaOffline("Segredo'1");
  EXPECT_EQ(hash.rfind("pbkdf2-sha256$", 0), 0u);
  EXPECT_EQ(hash.find("Segredo"), std::string::npos);
  EXPECT_TRUE(ConferirSenhaOffline("Segredo'1", hash));
  EXPECT_FALSE(ConferirSenhaOffline("segredo'1", hash));
  EXPECT_FALSE(ConferirSenhaOffline("", hash));
  // A fresh salt each time: the same password never gives the same stored text.
  EXPECT_NE(GerarHashSenhaOffline("Segredo'1"), hash);
}

TEST(SenhaOffline, StoredTextsThatAreNotAHashAreRefused) {
  const std::string bom = GerarHashSenhaOffline("abc");
  const auto campos = [&](int i) {
    std::size_t a = 0;
    for (int k = 0; k < i; ++k) a = bom.find('$', a) + 1;
    return a;
  };
  std::string saltoAlterado = bom;
  saltoAlterado[campos(2)] = saltoAlterado[campos(2)] == 'A' ? 'B' : 'A';
  for (const std::string& armazenado : {
           std::string(""),
           std::string("abc"),  // a password kept in the clear is not accepted as one
           bom.substr(0, bom.size() - 4),
           "pbkdf2-sha1" + bom.substr(bom.find('$')),
           "pbkdf2-sha256$1$" + bom.substr(campos(2)),          // too few iterations
           "pbkdf2-sha256$999999999$" + bom.substr(campos(2)),  // too many
           "pbkdf2-sha256$x$" + bom.substr(campos(2)),
           bom + "$",
           saltoAlterado,
       }) {
    EXPECT_FALSE(ConferirSenhaOffline("abc", armazenado)) << armazenado;
  }
}

TEST(PontoVendaResposta, ReadsWellFormedRepliesOnly) {
  using V = std::vector<PontoVenda>;
  struct Caso {
    std::string resposta;
    std::optional<V> esperado;
  };
  const Caso casos[] = {
      {"ok:1234|Loja Centro|", V{{"1234", "Loja Centro"}}},
      {"ok:1|A|2|B|", V{{"1", "A"}, {"2", "B"}}},
      {"ok:1|Loja|2|", std::nullopt},  // a pair without its name
      {"ok:1|Loja", std::nullopt},     // the last "|" missing
      {"ok:", std::nullopt},           // no pair
      {"ok:|Sem código|", std::nullopt},
      {"OK:1|A|", std::nullopt},  // the check's reply must begin with lower-case "ok:"
      {"Erro no serviço", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(PontosVendaLogin(c.resposta), c.esperado) << c.resposta;
}

TEST(PontoVendaResposta, PairReaderKeepsTheRemainder) {
  const auto lidos = LerParesPontoVenda("ok:1|A|2|B");
  ASSERT_TRUE(lidos);
  ASSERT_EQ(lidos->Pares.size(), 1u);
  EXPECT_EQ(lidos->Resto, "2|B");
}

TEST(PontoVendaResposta, Questions) {
  EXPECT_EQ(
      PerguntaPontoVendaUnico({"1234", "Loja Centro"}),
      "Atualmente você está associado ao ponto de venda 1234 - \"Loja Centro\".\r\nEssa informação está correta?");
  EXPECT_EQ(
      PerguntaPontosVenda({{"1", "A"}, {"2", "B"}}),
      "Atualmente você está associado aos pontos de venda 1 - \"A\", 2 - \"B\".\r\nEssa informação está correta?");
}
