#pragma once
// The domain account check: a simple bind as the user against the domain's directory over TLS
// (StartTLS on ldap://, or ldaps://), then the look-up of the user's entry on that same connection.
#include <stdexcept>
#include <string>

struct ConfiguracaoDiretorio {
  // Directory address, "ldap://host[:port]" (StartTLS) or "ldaps://host[:port]". Empty: "ldap://"
  // followed by the domain name.
  std::string endereco;
  // Bind identity with {usuario} and {dominio} in it. Empty: "{usuario}@{dominio}", the user
  // principal name a domain controller accepts. A template that is a DN ("cn={usuario},...") gets
  // the user name escaped as a DN value.
  std::string identidade;
  // PEM file of the authorities that signed the directory's certificate. Empty: the system's.
  std::string arquivoCA;
  // Limit for connecting and for each operation.
  int tempoLimiteSegundos = 10;
};

// The directory could not be reached or spoken to (no connection, TLS refused, time-out).
class FalhaDiretorio : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// RFC 4515: a value placed inside a search filter.
std::string EscaparFiltroLDAP(const std::string& valor);
// RFC 4514: a value placed inside a distinguished name.
std::string EscaparValorDN(const std::string& valor);
// The directory path of an entry as the domain's directory shows it: "LDAP://" + its DN with the
// attribute types in capitals ("cn=Ana,ou=Vendas" -> "LDAP://CN=Ana,OU=Vendas"), values untouched.
std::string CaminhoAds(const std::string& dn);
// The name the bind uses for Usuario of Dominio.
std::string IdentidadeLigacao(const std::string& modelo, const std::string& Usuario, const std::string& Dominio);
// The directory address for Dominio; throws FalhaDiretorio when neither gives a usable address.
std::string EnderecoDiretorio(const std::string& endereco, const std::string& Dominio);

class ContaDominio {
 public:
  explicit ContaDominio(ConfiguracaoDiretorio config);
  ~ContaDominio();
  ContaDominio(const ContaDominio&) = delete;
  ContaDominio& operator=(const ContaDominio&) = delete;

  // Binds as Usuario: "True", or the numbered message for a refused bind. Throws FalhaDiretorio
  // when the directory cannot be reached. An empty password never reaches the directory (it
  // would be an anonymous bind, which directories accept).
  std::string ValidarConta(const std::string& Dominio, const std::string& Usuario, const std::string& Senha);

  // After a successful ValidarConta: the user's directory path ("LDAP://" + its DN), or
  // "Dados do usuário não encontrado." / "Usuário cadastrado, mas com problemas no LDAP.".
  std::string ConsultarAdsPath(const std::string& Dominio, const std::string& Usuario);

 private:
  void conectar(const std::string& Dominio);

  ConfiguracaoDiretorio config_;
  void* ld_ = nullptr;  // LDAP*
};

// The whole domain branch of the login: the bind, the look-up and the answer
// ("ok:" + unit + "|" + user in capitals + "|", or a message).
std::string VerificarContaDominio(const ConfiguracaoDiretorio& config, const std::string& Dominio,
                                  const std::string& Usuario, const std::string& Senha);
