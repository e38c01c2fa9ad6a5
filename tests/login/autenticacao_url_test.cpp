/*
 * Runs AutenticarURL against a local test site that imitates two web login systems, and checks
 * both the answer text and the requests the site received. An accepted login answers a text
 * starting with "ok:"; refusals and errors answer a message, and a login that never reaches a
 * known outcome stays at "Validando.". Flags on the site change its pages and must be set before
 * the login they are meant to affect.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "login/prjKervado.h"
#include "login/transporte_web.h"
#include "login/untAutenticacaoURL.h"
#include "tests/login/paginas_login_teste.h"

namespace {

class LoginWeb : public ::testing::Test {
 protected:
  std::string autenticar(const std::string& usuario, const std::string& senha, const std::string& endereco,
                         std::chrono::milliseconds limite = std::chrono::seconds(20)) {
    // A new transport for each call, so a second login in the same test doesn't reuse the first
    // one's object.
    auto transporte = CriarTransporteWeb();
    return AutenticarURL(site_.paginas(), usuario, senha, endereco, *transporte, limite);
  }
  // GoogleTest builds a new fixture for each test, so flags set here don't carry over to the next
  // one.
  PaginasLoginTeste site_;
};

}  // namespace

TEST_F(LoginWeb, SystemAFillsTheFormKeepsTheSessionCookieAndReachesTheMainPage) {
  EXPECT_EQ(autenticar("ana", "certa", site_.url("/entrada")), "ok:SEMPERFIL|SEMPDV|");
  const auto posts = site_.servico().received("authentication");
  ASSERT_FALSE(posts.empty());
  // The last request is the submitted form. The list also holds the loading of the login page, as
  // the missing-button test shows by counting one request with nothing submitted.
  const auto& post = posts.back();
  EXPECT_EQ(post.method, "POST");
  EXPECT_EQ(post.value("UsuLogin"), "ana");
  EXPECT_EQ(post.value("Password"), "certa");
  EXPECT_EQ(post.value("Enter"), "Entrar");
  // The main page on the second host counts as well.
  EXPECT_EQ(autenticar("carla", "certa", site_.url("/entrada")), "ok:SEMPERFIL|SEMPDV|");
}

TEST_F(LoginWeb, SystemAWarningAnswersTheTextOfItsMessage) {
  EXPECT_EQ(autenticar("ana", "errada", site_.url("/entrada")), "Usuário ou senha inválidos. Tentativas restantes: 2");
}

TEST_F(LoginWeb, SystemAPasswordPagesSendTheOperatorToTheArchiveSite) {
  const std::string mensagem = "Acesse o site (https://arquivo.example) para executar os procedimentos necessários.";
  EXPECT_EQ(autenticar("velha", "x", site_.url("/entrada")), mensagem);
  EXPECT_EQ(autenticar("esquecida", "x", site_.url("/entrada")), mensagem);
}

TEST_F(LoginWeb, AMissingElementIsAnError) {
  site_.semBotaoEnter = true;
  EXPECT_EQ(autenticar("ana", "certa", site_.url("/entrada")), "Erro ao tentar conectar ao servidor.");
  EXPECT_EQ(site_.servico().received("authentication").size(), 1u);  // nothing was submitted
}

TEST_F(LoginWeb, SystemBLogsInWhenItsLandingIsTheSecondPage) {
  EXPECT_EQ(autenticar("bia", "certa", site_.url("/ged/index.html")), "ok:SEMPERFIL|SEMPDV|");
  const auto posts = site_.servico().received("TruskLogin");
  ASSERT_FALSE(posts.empty());
  EXPECT_EQ(posts.back().value("username"), "bia");
  EXPECT_EQ(posts.back().value("button"), "");
}

// The user, password and address that succeed in the previous test fail here once the landing page
// comes first: it counts as success only after the login page.
TEST_F(LoginWeb, SystemBRefusalAndLandingAsFirstPage) {
  EXPECT_EQ(autenticar("bia", "errada", site_.url("/ged/index.html")), "Usuário e/ou Senha inválido.");
  site_.bInicioSemLogin = true;
  EXPECT_EQ(autenticar("bia", "certa", site_.url("/ged/index.html")), "Erro ao tentar conectar ao servidor.");
}

TEST_F(LoginWeb, UnknownPagesLeaveTheLoginValidating) {
  // A known page in other letter case is not that page.
  EXPECT_EQ(autenticar("ana", "certa", site_.url("/entrada-maiusculas")), "Validando.");
  EXPECT_EQ(site_.servico().received("authentication").size(), 0u);
  // Nothing at the address at all.
  EXPECT_EQ(autenticar("ana", "certa", "https://127.0.0.1:1/nada"), "Validando.");
}

// The site keeps returning the login page, so the time limit alone ends the attempt. The lower
// bound shows the login kept trying for the full 1500 ms, the upper one that it stopped well
// before the default of 20 seconds, and the request count that it really went round more than
// once.
TEST_F(LoginWeb, APageLoopEndsAtTheTimeLimit) {
  site_.loginSempreVolta = true;
  const auto inicio = std::chrono::steady_clock::now();
  EXPECT_EQ(autenticar("ana", "certa", site_.url("/entrada"), std::chrono::milliseconds(1500)), "Validando.");
  const auto gasto = std::chrono::steady_clock::now() - inicio;
  EXPECT_GE(gasto, std::chrono::milliseconds(1500));
  EXPECT_LT(gasto, std::chrono::seconds(10));
  EXPECT_GT(site_.servico().received("authentication").size(), 2u);
}
