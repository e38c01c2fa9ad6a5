/*
 * Fills the login settings by looking up each one separately in section [login] of the settings
 * file.
 */
#include "login/configuracao_login.h"

#include "foundation/zaltor_conf.h"

namespace {
// A missing file, a missing key and an empty value all come back as an empty string, so users of
// the settings cannot tell them apart.
std::string ler(const char* chave) { return LerConfiguracao("login", chave).value_or(""); }
}  // namespace

ConfiguracaoLogin LerConfiguracaoLogin() {
  ConfiguracaoLogin c;
  c.contaTeste = ler("conta_teste");
  c.diretorio.endereco = ler("ldap_endereco");
  c.diretorio.identidade = ler("ldap_identidade");
  c.diretorio.arquivoCA = ler("ldap_ca");
  c.paginas.aLogin = ler("pagina_a_login");
  c.paginas.aAviso = ler("pagina_a_aviso");
  c.paginas.aTrocaSenha = ler("pagina_a_troca_senha");
  c.paginas.aSolicitaSenha = ler("pagina_a_solicita_senha");
  c.paginas.principal1 = ler("pagina_principal_1");
  c.paginas.principal2 = ler("pagina_principal_2");
  c.paginas.bInicio = ler("pagina_b_inicio");
  c.paginas.bLogin = ler("pagina_b_login");
  c.paginas.bRecusa = ler("pagina_b_recusa");
  c.paginas.siteArquivo = ler("site_arquivo");
  return c;
}
