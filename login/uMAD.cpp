/*
 * Checks a user against a domain's directory with the LDAP C library and turns the result into the
 * login's answer text. VerificarContaDominio drives it: ContaDominio connects, binds as the user
 * and then searches for the user's entry on the same handle, so the search needs the bind before
 * it. An unreachable directory travels as FalhaDiretorio, a refused bind as a text. The free
 * functions build the address, bind name, filter and path that these steps use.
 */
#include "login/uMAD.h"

#include <ldap.h>

#include <cctype>
#include <utility>

#include "foundation/texto.h"
#include "login/prjKervado.h"

namespace {

constexpr const char* kSenhaInvalidaDominio = "7-Usuário e/ou senha inválido no domínio";
constexpr const char* kSenhaInvalida = "8-Usuário e/ou senha inválido";
constexpr const char* kUsuarioNaoEncontrado = "Dados do usuário não encontrado.";
constexpr const char* kProblemaLDAP = "Usuário cadastrado, mas com problemas no LDAP.";

LDAP* comoLDAP(void* p) { return static_cast<LDAP*>(p); }

// Only texto is lowered, so prefixo must be given in lower case.
bool comecaComSemCaixa(const std::string& texto, const std::string& prefixo) {
  if (texto.size() < prefixo.size()) return false;
  for (std::size_t i = 0; i < prefixo.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(texto[i])) != prefixo[i]) return false;
  return true;
}

// A domain name as the directory address and base are built from: letters, digits, "-" and ".".
bool nomeDominioValido(const std::string& dominio) {
  if (dominio.empty() || dominio.front() == '.' || dominio.back() == '.') return false;
  for (unsigned char c : dominio)
    if (!std::isalnum(c) && c != '-' && c != '.') return false;
  // The loop lets "corp..example" through, since each character is allowed; this refuses the empty
  // label between the dots.
  return dominio.find("..") == std::string::npos;
}

// Results that mean the directory was not reached, as opposed to a refused bind.
bool falhaDeConexao(int rc) {
  // ValidarConta throws for these codes; a failed bind with another code gets a message instead.
  return rc == LDAP_SERVER_DOWN || rc == LDAP_CONNECT_ERROR || rc == LDAP_TIMEOUT || rc == LDAP_UNAVAILABLE ||
         rc == LDAP_BUSY || rc == LDAP_LOCAL_ERROR || rc == LDAP_NO_MEMORY || rc == LDAP_PARAM_ERROR;
}

// valor points to what the option expects: an int, a timeval or a C string. Throwing here stops
// the login before the bind if a setting, such as the certificate demand, was not accepted.
void definir(LDAP* ld, int opcao, const void* valor) {
  if (ldap_set_option(ld, opcao, valor) != LDAP_OPT_SUCCESS)
    throw FalhaDiretorio("ldap_set_option " + std::to_string(opcao));
}

}  // namespace

std::string EscaparFiltroLDAP(const std::string& valor) {
  static const char* hex = "0123456789abcdef";
  std::string saida;
  for (unsigned char c : valor) {
    // These characters have a meaning in a filter, so each becomes a backslash and two hex digits:
    // "*" is 0x2A and gives "\2a". The unsigned loop variable keeps the index into hex from going
    // negative for UTF-8 bytes.
    if (c == '*' || c == '(' || c == ')' || c == '\\' || c == '\0') {
      saida += '\\';
      saida += hex[c >> 4];
      saida += hex[c & 15];
    } else {
      saida += static_cast<char>(c);
    }
  }
  return saida;
}

std::string EscaparValorDN(const std::string& valor) {
  std::string saida;
  for (std::size_t i = 0; i < valor.size(); ++i) {
    const char c = valor[i];
    const bool especial = c == ',' || c == '+' || c == '"' || c == '\\' || c == '<' || c == '>' || c == ';' ||
                          c == '=' || (c == '#' && i == 0) || (c == ' ' && (i == 0 || i + 1 == valor.size()));
    if (c == '\0') {
      // A raw zero byte would end the C string handed to the library, so it is written as a hex
      // pair.
      saida += "\\00";
      continue;
    }
    if (especial) saida += '\\';
    saida += c;
  }
  return saida;
}

std::string CaminhoAds(const std::string& dn) {
  std::string caminho = "LDAP://";
  // True while reading an attribute type, which runs up to "="; only that part is put in capitals.
  bool noTipo = true;
  for (std::size_t i = 0; i < dn.size(); ++i) {
    const char ch = dn[i];
    if (noTipo) {
      if (ch == '=') noTipo = false;
      caminho += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      continue;
    }
    caminho += ch;
    // The escaped character is copied together with its backslash, so the comma in "cn=Silva\,
    // Ana" does not start a new attribute type.
    if (ch == '\\' && i + 1 < dn.size()) {
      caminho += dn[++i];
    } else if (ch == ',' || ch == '+') {
      noTipo = true;
    }
  }
  return caminho;
}

std::string IdentidadeLigacao(const std::string& modelo, const std::string& Usuario, const std::string& Dominio) {
  const std::string forma = modelo.empty() ? "{usuario}@{dominio}" : modelo;
  // An "=" in the template marks it as a DN; a plain form such as "{usuario}@{dominio}" takes the
  // name unescaped.
  const bool ehDN = forma.find('=') != std::string::npos;
  const std::string usuario = ehDN ? EscaparValorDN(Usuario) : Usuario;
  std::string saida;
  // One pass over the template: inserted text is not scanned again, so a user name containing
  // "{dominio}" stays as typed. Both placeholders are nine characters long.
  for (std::size_t i = 0; i < forma.size();) {
    if (forma.compare(i, 9, "{usuario}") == 0) {
      saida += usuario;
      i += 9;
    } else if (forma.compare(i, 9, "{dominio}") == 0) {
      saida += Dominio;
      i += 9;
    } else {
      saida += forma[i++];
    }
  }
  return saida;
}

std::string EnderecoDiretorio(const std::string& endereco, const std::string& Dominio) {
  if (!endereco.empty()) {
    if (!comecaComSemCaixa(endereco, "ldap://") && !comecaComSemCaixa(endereco, "ldaps://"))
      throw FalhaDiretorio("directory address must be ldap:// or ldaps://");
    return endereco;
  }
  // The name becomes the host part of the address, so a ":" or "/" in it must not add a port or
  // path. A configured address skips this check.
  if (!nomeDominioValido(Dominio)) throw FalhaDiretorio("not a domain name: " + Dominio);
  return "ldap://" + Dominio;
}

ContaDominio::ContaDominio(ConfiguracaoDiretorio config) : config_(std::move(config)) {}

ContaDominio::~ContaDominio() {
  if (ld_) ldap_unbind_ext_s(comoLDAP(ld_), nullptr, nullptr);
}

void ContaDominio::conectar(const std::string& Dominio) {
  const std::string uri = EnderecoDiretorio(config_.endereco, Dominio);
  LDAP* ld = nullptr;
  if (ldap_initialize(&ld, uri.c_str()) != LDAP_SUCCESS || !ld) throw FalhaDiretorio("ldap_initialize " + uri);
  // Stored before the options are set, so that the destructor releases the handle if a later step
  // throws.
  ld_ = ld;
  const int versao = LDAP_VERSION3;
  definir(ld, LDAP_OPT_PROTOCOL_VERSION, &versao);
  // Keeps the library from following referrals to other servers by itself.
  definir(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
  const timeval limite{config_.tempoLimiteSegundos, 0};
  definir(ld, LDAP_OPT_NETWORK_TIMEOUT, &limite);
  definir(ld, LDAP_OPT_TIMEOUT, &limite);
  // The password crosses the connection: it must be encrypted and the server must prove who it is.
  const int exigir = LDAP_OPT_X_TLS_DEMAND;
  definir(ld, LDAP_OPT_X_TLS_REQUIRE_CERT, &exigir);
  if (!config_.arquivoCA.empty()) definir(ld, LDAP_OPT_X_TLS_CACERTFILE, config_.arquivoCA.c_str());
  const int novoContexto = 0;
  // Builds the TLS context from the options set so far, so it must come after the certificate
  // settings and before the connection starts TLS.
  definir(ld, LDAP_OPT_X_TLS_NEWCTX, &novoContexto);
  if (comecaComSemCaixa(uri, "ldap://")) {
    const int rc = ldap_start_tls_s(ld, nullptr, nullptr);
    if (rc != LDAP_SUCCESS) throw FalhaDiretorio(std::string("StartTLS: ") + ldap_err2string(rc));
  }
}

std::string ContaDominio::ValidarConta(const std::string& Dominio, const std::string& Usuario,
                                       const std::string& Senha) {
  if (Usuario.empty() || Senha.empty()) throw FalhaDiretorio("empty user name or password");
  conectar(Dominio);
  const std::string identidade = IdentidadeLigacao(config_.identidade, Usuario, Dominio);
  // The length is passed along, so the password is not cut at a zero byte. The cast is needed
  // because berval holds a non-const pointer.
  berval credencial{static_cast<ber_len_t>(Senha.size()), const_cast<char*>(Senha.data())};
  const int rc =
      ldap_sasl_bind_s(comoLDAP(ld_), identidade.c_str(), LDAP_SASL_SIMPLE, &credencial, nullptr, nullptr, nullptr);
  // VerificarContaDominio compares with this exact text; change both together.
  if (rc == LDAP_SUCCESS) return "True";
  if (rc == LDAP_INVALID_CREDENTIALS) return kSenhaInvalidaDominio;
  if (falhaDeConexao(rc)) throw FalhaDiretorio(std::string("bind: ") + ldap_err2string(rc));
  return kSenhaInvalida;
}

std::string ContaDominio::ConsultarAdsPath(const std::string& Dominio, const std::string& Usuario) {
  // No handle exists until ValidarConta has connected.
  if (!ld_) return kProblemaLDAP;
  const std::string base = DominioParaDN(Dominio).substr(7);  // without "LDAP://"
  const std::string filtro = "(&(objectClass=user)(sAMAccountName=" + EscaparFiltroLDAP(Usuario) + "))";
  // "1.1" asks the server for no attributes, since only the entry's DN is used. It is an array
  // because the call takes non-const char pointers.
  char semAtributos[] = "1.1";
  char* atributos[] = {semAtributos, nullptr};
  timeval limite{config_.tempoLimiteSegundos, 0};
  LDAPMessage* resultado = nullptr;
  // The size limit is 1, as one entry is enough. If more match, the server reports the limit as
  // exceeded but the entry received is still usable, hence the second code accepted below.
  const int rc = ldap_search_ext_s(comoLDAP(ld_), base.c_str(), LDAP_SCOPE_SUBTREE, filtro.c_str(), atributos, 0,
                                   nullptr, nullptr, &limite, 1, &resultado);
  std::string resposta;
  if (rc != LDAP_SUCCESS && rc != LDAP_SIZELIMIT_EXCEEDED) {
    resposta = kProblemaLDAP;
  } else if (LDAPMessage* entrada = resultado ? ldap_first_entry(comoLDAP(ld_), resultado) : nullptr) {
    char* dn = ldap_get_dn(comoLDAP(ld_), entrada);
    resposta = dn ? CaminhoAds(dn) : kProblemaLDAP;
    if (dn) ldap_memfree(dn);
  } else {
    resposta = kUsuarioNaoEncontrado;
  }
  // Runs on the error paths too, because a failed search can also hand back a result.
  if (resultado) ldap_msgfree(resultado);
  return resposta;
}

std::string VerificarContaDominio(const ConfiguracaoDiretorio& config, const std::string& Dominio,
                                  const std::string& Usuario, const std::string& Senha) {
  try {
    ContaDominio conta(config);
    const std::string validacao = conta.ValidarConta(Dominio, Usuario, Senha);
    if (validacao != "True") return validacao;
    const std::string caminho = conta.ConsultarAdsPath(Dominio, Usuario);
    return "ok:" + ExtrairOU("OU=", caminho) + "|" + Maiusculas(Usuario) + "|";
  } catch (...) {
    return kUsuarioSenhaInvalido;
  }
}
