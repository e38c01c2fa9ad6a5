#pragma once
// The login check: the order of the three ways (test account, domain, web login) and the
// directory helpers it uses.
#include <functional>
#include <string>

// Answers of the login check that more than one place gives.
inline constexpr const char* kUsuarioSenhaInvalido = "Usuário e/ou Senha inválido";

// Directory base of a domain: "corp.example" -> "LDAP://DC=corp,DC=example".
std::string DominioParaDN(const std::string& Dominio);

// The organisational unit in a directory path: the text after the first Marcador (letter case
// counts) up to the next ","; empty when no "," follows; the whole path when the marker is absent.
std::string ExtrairOU(const std::string& Marcador, const std::string& Caminho);

// What UsuarioValido is given (UTF-8 texts).
struct EntradaLogin {
  std::string Usuario;
  std::string Senha;
  std::string Dominio;
  std::string URL;
};

// The two checks that reach outside, so that the order of the decisions can be followed on its own.
struct VerificadoresLogin {
  // Domain check: the answer for Usuario/Senha in Dominio ("ok:..." or a message).
  std::function<std::string(const std::string& Dominio, const std::string& Usuario, const std::string& Senha)> dominio;
  // Web login: the answer for Usuario/Senha at URL.
  std::function<std::string(const std::string& Usuario, const std::string& Senha, const std::string& URL)> web;
};

// The decision order of UsuarioValido. contaTeste is the installation's test account (empty: none).
std::string DecidirLogin(const EntradaLogin& entrada, const std::string& contaTeste,
                         const VerificadoresLogin& verificar);

// UsuarioValido with the installation's settings and the real checks (directory, web login).
std::string UsuarioValido(const EntradaLogin& entrada);
