/*
 * Answers a login by choosing one of three ways and returning its text. UsuarioValido reads the
 * settings and wraps the domain and web checks in callbacks; DecidirLogin runs at most one of
 * them, so the order needs no network to be followed. The two text helpers serve the directory
 * side.
 */
#include "login/prjKervado.h"

#include "foundation/texto.h"
#include "foundation/untConsultarWEB.h"
#include "login/configuracao_login.h"
#include "login/uMAD.h"
#include "login/untAutenticacaoURL.h"

std::string DominioParaDN(const std::string& Dominio) {
  std::string dn;
  for (char c : Dominio) {
    if (c == '.')
      dn += ",DC=";
    else
      dn += c;
  }
  // The first label gets its DC= here, later ones in the loop. ConsultarAdsPath cuts these seven
  // leading characters off again.
  return "LDAP://DC=" + dn;
}

std::string ExtrairOU(const std::string& Marcador, const std::string& Caminho) {
  const auto inicio = Caminho.find(Marcador);
  // An empty marker would be found at position 0, so it is tested apart.
  if (Marcador.empty() || inicio == std::string::npos) return Caminho;
  const auto depois = inicio + Marcador.size();
  const auto virgula = Caminho.find(',', depois);
  if (virgula == std::string::npos) return {};
  return Caminho.substr(depois, virgula - depois);
}

std::string DecidirLogin(const EntradaLogin& e, const std::string& contaTeste, const VerificadoresLogin& verificar) {
  // Without the first test, an empty contaTeste would match an empty user and password before the
  // next line refuses them.
  if (!contaTeste.empty() && IgualSemCaixa(e.Usuario, contaTeste) && IgualSemCaixa(e.Senha, contaTeste))
    return "ok:" + contaTeste + "|" + contaTeste + "|";
  if (e.Usuario.empty() || e.Senha.empty()) return kUsuarioSenhaInvalido;
  // A domain wins over a URL: its answer is final, even a refusal.
  if (!e.Dominio.empty()) {
    try {
      return verificar.dominio(e.Dominio, e.Usuario, e.Senha);
    } catch (...) {
      return kUsuarioSenhaInvalido;
    }
  }
  if (!e.URL.empty()) return verificar.web(e.Usuario, e.Senha, e.URL);
  return {};
}

std::string UsuarioValido(const EntradaLogin& entrada) {
  const ConfiguracaoLogin config = LerConfiguracaoLogin();
  VerificadoresLogin verificar;
  verificar.dominio = [&](const std::string& d, const std::string& u, const std::string& s) {
    return VerificarContaDominio(config.diretorio, d, u, s);
  };
  verificar.web = [&](const std::string& u, const std::string& s, const std::string& url) {
    CarregarConfiguracaoWeb();  // the installation's HTTPS trust, as for every web call
    return AutenticarURL(config.paginas, u, s, url);
  };
  return DecidirLogin(entrada, config.contaTeste, verificar);
}
