/*
 * Runs VerificarContaDominio against a slapd test server filled from kEsquemaDominio and
 * dadosDominio(). The whole suite shares that server, while each check passes its own
 * ConfiguracaoDiretorio. The answer is one text: "ok:" with the unit and the user name in
 * capitals, or a refusal message.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "login/prjKervado.h"
#include "login/uMAD.h"
#include "tests/login/diretorio_teste.h"

namespace {

class LoginDominio : public ::testing::Test {
 protected:
  // Runs once before the first test, so no test may rely on the directory having been changed by
  // another.
  static void SetUpTestSuite() {
    servidor_ = new SlapdTestServer("dc=corp,dc=example", kEsquemaDominio, dadosDominio());
  }
  static void TearDownTestSuite() {
    delete servidor_;
    servidor_ = nullptr;
  }

  // Only the address varies; the certificate file is that of the running server, without which its
  // connections are refused.
  ConfiguracaoDiretorio config(const std::string& endereco) const {
    ConfiguracaoDiretorio c;
    c.endereco = endereco;
    c.identidade = kIdentidadeTeste;
    c.arquivoCA = servidor_->certificates().caFile;
    return c;
  }
  std::string verificar(const std::string& usuario, const std::string& senha,
                        const std::string& dominio = "corp.example") {
    return VerificarContaDominio(config(servidor_->ldapUrl()), dominio, usuario, senha);
  }

  static SlapdTestServer* servidor_;
};
SlapdTestServer* LoginDominio::servidor_ = nullptr;

}  // namespace

TEST_F(LoginDominio, UserWithAnOrganisationalUnit) {
  EXPECT_EQ(verificar("ana", "certa"), "ok:Vendas|ANA|");
  // The same account must get the same answer over ldaps.
  EXPECT_EQ(VerificarContaDominio(config(servidor_->ldapsUrl()), "corp.example", "ana", "certa"), "ok:Vendas|ANA|");
}

TEST_F(LoginDominio, UserWithoutAUnitGetsItsWholePath) {
  EXPECT_EQ(verificar("bruno", "certa"), "ok:LDAP://CN=Bruno Lima,CN=Users,DC=corp,DC=example|BRUNO|");
}

TEST_F(LoginDominio, LookUpMessagesStandInTheUnitsPlace) {
  // The password was accepted, so a failed look-up changes only the text after "ok:", not the
  // outcome.
  EXPECT_EQ(verificar("carla", "certa"), "ok:Dados do usuário não encontrado.|CARLA|");
  // A name with filter characters is looked up as it stands, never as a pattern.
  EXPECT_EQ(verificar("an*", "certa"), "ok:Dados do usuário não encontrado.|AN*|");
  // The look-up fails where the domain has no directory base.
  EXPECT_EQ(verificar("ana", "certa", "outro.example"), "ok:Usuário cadastrado, mas com problemas no LDAP.|ANA|");
}

TEST_F(LoginDominio, WrongPasswordOrUnknownAccountIsRefused) {
  EXPECT_EQ(verificar("ana", "errada"), "7-Usuário e/ou senha inválido no domínio");
  EXPECT_EQ(verificar("ninguem", "certa"), "7-Usuário e/ou senha inválido no domínio");
  // LDAP treats a bind with a name and an empty password as unauthenticated, which a server may
  // accept, so this must not count as a login.
  EXPECT_EQ(verificar("ana", ""), "Usuário e/ou Senha inválido");
}

TEST_F(LoginDominio, ADirectoryThatCannotBeTrustedOrReachedIsNeverAskedAndAnswersInvalidUser) {
  // The plain ldap address fails too, so the certificate matters there as much as with ldaps.
  ConfiguracaoDiretorio semCA = config(servidor_->ldapUrl());
  semCA.arquivoCA.clear();  // the test authority is not among the system's
  EXPECT_EQ(VerificarContaDominio(semCA, "corp.example", "ana", "certa"), "Usuário e/ou Senha inválido");
  semCA.endereco = servidor_->ldapsUrl();
  EXPECT_EQ(VerificarContaDominio(semCA, "corp.example", "ana", "certa"), "Usuário e/ou Senha inválido");

  const auto inicio = std::chrono::steady_clock::now();
  EXPECT_EQ(VerificarContaDominio(config("ldap://127.0.0.1:1"), "corp.example", "ana", "certa"),
            "Usuário e/ou Senha inválido");
  // An unreachable directory must not hold up the login; the steady clock keeps changes of the
  // system time out of the measurement.
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(10));
}
