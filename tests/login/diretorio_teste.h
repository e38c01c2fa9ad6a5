#pragma once
// The test domain corp.example: a directory with the schema of domain user entries
// (objectClass user, sAMAccountName) and, apart from them, the accounts users bind as.
//   ana    password "certa", entry in OU=Vendas
//   bruno  password "certa", entry in the CN=Users container (no OU)
//   carla  password "certa", no user entry
//   an*    password "certa", no user entry (its name must not match "ana" as a filter pattern)
#include <string>

#include "login/uMAD.h"
#include "tests/support/slapd_test_server.h"

inline constexpr const char* kEsquemaDominio =
    "attributetype ( 1.2.840.113556.1.4.221 NAME 'sAMAccountName' EQUALITY caseIgnoreMatch\n"
    "  SUBSTR caseIgnoreSubstringsMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )\n"
    "objectclass ( 1.2.840.113556.1.5.9 NAME 'user' SUP organizationalPerson STRUCTURAL MAY ( sAMAccountName ) )\n";

inline std::string contaTeste(const std::string& uid) {
  return "dn: uid=" + uid +
         ",ou=contas,dc=corp,dc=example\nobjectClass: account\nobjectClass: simpleSecurityObject\n"
         "uid: " +
         uid + "\nuserPassword: certa\n\n";
}

inline std::string dadosDominio() {
  return "dn: dc=corp,dc=example\nobjectClass: dcObject\nobjectClass: organization\ndc: corp\no: Corp\n\n"
         "dn: ou=contas,dc=corp,dc=example\nobjectClass: organizationalUnit\nou: contas\n\n"
         "dn: OU=Vendas,DC=corp,DC=example\nobjectClass: organizationalUnit\nou: Vendas\n\n"
         "dn: CN=Users,DC=corp,DC=example\nobjectClass: organizationalRole\ncn: Users\n\n"
         "dn: CN=Ana Souza,OU=Vendas,DC=corp,DC=example\nobjectClass: user\ncn: Ana Souza\nsn: Souza\n"
         "sAMAccountName: ana\n\n"
         "dn: CN=Bruno Lima,CN=Users,DC=corp,DC=example\nobjectClass: user\ncn: Bruno Lima\nsn: Lima\n"
         "sAMAccountName: bruno\n\n" +
         contaTeste("ana") + contaTeste("bruno") + contaTeste("carla") + contaTeste("an*");
}

// Where the login library binds in this directory.
inline constexpr const char* kIdentidadeTeste = "uid={usuario},ou=contas,dc=corp,dc=example";
