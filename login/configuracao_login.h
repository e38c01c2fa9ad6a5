#pragma once
// The login library's installation settings, section [login] of zaltor.conf:
//
//   conta_teste              the test account (one word, user name and password); missing: none
//   ldap_endereco            directory address, ldap:// (StartTLS) or ldaps://; missing: ldap://<domain>
//   ldap_identidade          bind identity with {usuario} and {dominio}; missing: {usuario}@{dominio}
//   ldap_ca                  PEM file of the directory's certificate authorities; missing: the system's
//   pagina_a_login, pagina_a_aviso, pagina_a_troca_senha, pagina_a_solicita_senha,
//   pagina_principal_1, pagina_principal_2, pagina_b_inicio, pagina_b_login, pagina_b_recusa
//                            full addresses of the web login's known pages; missing: never matched
//   site_arquivo             public address of the carrier's document-archive site
//
// HTTPS trust comes from [web] ca_extra (CarregarConfiguracaoWeb), as for every web call of the system.
#include <string>

#include "login/uMAD.h"
#include "login/untAutenticacaoURL.h"

struct ConfiguracaoLogin {
  std::string contaTeste;
  ConfiguracaoDiretorio diretorio;
  PaginasLogin paginas;
};

// Reads the settings file now (it is read on every login, so a change applies to the next one).
ConfiguracaoLogin LerConfiguracaoLogin();
