#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "login/prjKervado.h"

namespace {

// Verifiers that record what reached them.
struct Registro {
  std::vector<std::string> chamadas;
  // The lambdas write to this object through this, so it must stay alive and in place while they
  // are in use.
  VerificadoresLogin verificadores() {
    VerificadoresLogin v;
    // The two verifiers give different answers, so the returned text alone tells which one
    // decided.
    v.dominio = [this](const std::string& d, const std::string& u, const std::string& s) {
      chamadas.push_back("dominio:" + d + ":" + u + ":" + s);
      return std::string("ok:Vendas|ANA|");
    };
    v.web = [this](const std::string& u, const std::string& s, const std::string& url) {
      chamadas.push_back("web:" + u + ":" + s + ":" + url);
      return std::string("ok:SEMPERFIL|SEMPDV|");
    };
    return v;
  }
};

}  // namespace

TEST(LoginDecidirLogin, TestAccountComesFirstAndIgnoresLetterCase) {
  Registro r;
  EXPECT_EQ(DecidirLogin({"teste", "TeStE", "corp.example", "https://x"}, "TESTE", r.verificadores()),
            "ok:TESTE|TESTE|");
  EXPECT_TRUE(r.chamadas.empty());
  // Only the user name matching is not the test account.
  EXPECT_EQ(DecidirLogin({"TESTE", "outra", "corp.example", ""}, "TESTE", r.verificadores()), "ok:Vendas|ANA|");
}

// With no test account configured, an empty user and password would equal its empty name, yet they
// must be refused.
TEST(LoginDecidirLogin, WithoutATestAccountNothingMatchesIt) {
  Registro r;
  EXPECT_EQ(DecidirLogin({"", "", "", ""}, "", r.verificadores()), "Usuário e/ou Senha inválido");
  EXPECT_TRUE(r.chamadas.empty());
}

TEST(LoginDecidirLogin, EmptyUserOrPasswordNeverReachesAnyCheck) {
  Registro r;
  for (const EntradaLogin& e :
       {EntradaLogin{"ana", "", "corp.example", "https://x"}, EntradaLogin{"", "segredo", "corp.example", "https://x"}})
    EXPECT_EQ(DecidirLogin(e, "TESTE", r.verificadores()), "Usuário e/ou Senha inválido");
  EXPECT_TRUE(r.chamadas.empty());
}

TEST(LoginDecidirLogin, DomainBeforeWebAndNeitherGivesAnEmptyAnswer) {
  Registro r;
  EXPECT_EQ(DecidirLogin({"ana", "s", "corp.example", "https://x"}, "TESTE", r.verificadores()), "ok:Vendas|ANA|");
  EXPECT_EQ(DecidirLogin({"ana", "s", "", "https://x"}, "TESTE", r.verificadores()), "ok:SEMPERFIL|SEMPDV|");
  EXPECT_EQ(DecidirLogin({"ana", "s", "", ""}, "TESTE", r.verificadores()), "");
  // Three logins leave two entries: the first had both addresses but went to the domain alone, and
  // the third had neither.
  EXPECT_EQ(r.chamadas, (std::vector<std::string>{"dominio:corp.example:ana:s", "web:ana:s:https://x"}));
}

TEST(LoginDecidirLogin, AFailingDomainCheckAnswersInvalidUser) {
  // The web verifier stays unset; calling an empty std::function would throw, and with no web
  // address given it isn't needed.
  VerificadoresLogin v;
  v.dominio = [](const std::string&, const std::string&, const std::string&) -> std::string {
    throw std::runtime_error("no directory");
  };
  EXPECT_EQ(DecidirLogin({"ana", "s", "corp.example", ""}, "", v), "Usuário e/ou Senha inválido");
}
