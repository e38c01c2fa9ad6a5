/*
 * Checks the text helpers of the login code on their own, without a directory or a web page. They
 * turn a domain into a directory path, pick the unit out of a path, cut text between two markers,
 * and escape and assemble what is sent to the directory. Most checks are plain input and output
 * pairs.
 */
#include <gtest/gtest.h>

#include "login/prjKervado.h"
#include "login/uMAD.h"
#include "login/untAutenticacaoURL.h"

TEST(LoginDominioParaDN, EveryDotStartsANewDomainComponent) {
  EXPECT_EQ(DominioParaDN("corp.example"), "LDAP://DC=corp,DC=example");
  EXPECT_EQ(DominioParaDN("a.b.c"), "LDAP://DC=a,DC=b,DC=c");
  EXPECT_EQ(DominioParaDN("local"), "LDAP://DC=local");
  // An empty domain still gives one component, with an empty value.
  EXPECT_EQ(DominioParaDN(""), "LDAP://DC=");
}

TEST(LoginExtrairOU, TakesTheUnitAfterTheFirstMarker) {
  // The unit runs from the first "OU=" to the next comma, so "Sul" is ignored. A text without the
  // marker comes back whole, which lets look-up messages pass through unchanged, but a marker with
  // no comma after it gives an empty text.
  struct Caso {
    const char* caminho;
    const char* esperado;
  } casos[] = {
      {"LDAP://CN=Ana,OU=Vendas,OU=Sul,DC=corp,DC=example", "Vendas"},
      {"LDAP://CN=Bruno,CN=Users,DC=corp,DC=example", "LDAP://CN=Bruno,CN=Users,DC=corp,DC=example"},
      {"LDAP://CN=Ana,ou=Vendas,DC=corp", "LDAP://CN=Ana,ou=Vendas,DC=corp"},  // letter case counts
      {"LDAP://CN=Ana,OU=Vendas", ""},                                         // no "," after it
      {"OU=,DC=x", ""},
      {"Dados do usuário não encontrado.", "Dados do usuário não encontrado."},
      {"", ""},
  };
  for (const auto& c : casos) EXPECT_EQ(ExtrairOU("OU=", c.caminho), c.esperado) << c.caminho;
}

TEST(LoginTextoEntre, MarkersIgnoreCaseAndAreSearchedFromTheStart) {
  // The end marker is searched from the start of the text, not from behind the start marker, so
  // "abc]meio[def" gives nothing. With only one marker present, the result is the rest after it or
  // the part before it. The last row puts accented letters before the marker, so ignoring case
  // must not shift positions.
  struct Caso {
    const char* texto;
    const char* inicio;
    const char* fim;
    const char* esperado;
  } casos[] = {
      {"xx<SPAN id=Message>Senha expirada</SPAN>yy", "<span ID=message>", "</span>", "Senha expirada"},
      {"abc[meio]def", "[", "]", "meio"},
      {"abc]meio[def", "[", "]", ""},  // end before start
      {"abc[]def", "[", "]", ""},
      {"abc[resto", "[", "]", "resto"},     // only the start
      {"antes]depois", "[", "]", "antes"},  // only the end
      {"nada aqui", "[", "]", ""},
      {"", "[", "]", ""},
      {"ÁGUA<b>Ação</B>", "<B>", "</b>", "Ação"},
  };
  for (const auto& c : casos) EXPECT_EQ(TextoEntre(c.texto, c.inicio, c.fim), c.esperado) << c.texto;
}

TEST(LoginDiretorioTextos, FilterValuesAndDnValuesAreEscaped) {
  EXPECT_EQ(EscaparFiltroLDAP("ana"), "ana");
  EXPECT_EQ(EscaparFiltroLDAP("*)(objectClass=*"), "\\2a\\29\\28objectClass=\\2a");
  // The length 5 is needed because the text holds a NUL character, which would otherwise end it
  // after "b".
  EXPECT_EQ(EscaparFiltroLDAP(std::string("a\\b\0c", 5)), "a\\5cb\\00c");
  EXPECT_EQ(EscaparFiltroLDAP("joão"), "joão");
  EXPECT_EQ(EscaparValorDN("ana,ou=admins"), "ana\\,ou\\=admins");
  // Position matters: the first and last spaces are escaped, but "#" only when it comes first, as
  // in the next check.
  EXPECT_EQ(EscaparValorDN(" #a+b "), "\\ #a\\+b\\ ");
  EXPECT_EQ(EscaparValorDN("#x"), "\\#x");
}

TEST(LoginDiretorioTextos, BindIdentityAndAddress) {
  EXPECT_EQ(IdentidadeLigacao("", "ana", "corp.example"), "ana@corp.example");
  EXPECT_EQ(IdentidadeLigacao("CORP\\{usuario}", "ana", "corp.example"), "CORP\\ana");
  // The user name is escaped before it enters the pattern, so its comma cannot add a component to
  // the name.
  EXPECT_EQ(IdentidadeLigacao("cn={usuario},ou=contas,dc=corp", "x,ou=admin", "corp.example"),
            "cn=x\\,ou\\=admin,ou=contas,dc=corp");
  EXPECT_EQ(EnderecoDiretorio("", "corp.example"), "ldap://corp.example");
  EXPECT_EQ(EnderecoDiretorio("ldaps://dc1:636", "corp.example"), "ldaps://dc1:636");
  EXPECT_THROW(EnderecoDiretorio("http://x", "corp.example"), FalhaDiretorio);
  // A domain that is not a plain host name is refused before it becomes part of an address.
  EXPECT_THROW(EnderecoDiretorio("", "corp.example/../x"), FalhaDiretorio);
  EXPECT_THROW(EnderecoDiretorio("", ""), FalhaDiretorio);
}

TEST(LoginDiretorioTextos, DirectoryPathShowsAttributeTypesInCapitals) {
  EXPECT_EQ(CaminhoAds("cn=Ana Souza,ou=Vendas,dc=corp,dc=example"),
            "LDAP://CN=Ana Souza,OU=Vendas,DC=corp,DC=example");
  // The escaped comma belongs to the value, so the "ou" after it stays in small letters, while "+"
  // does start a new attribute and "uid" becomes "UID".
  EXPECT_EQ(CaminhoAds("cn=a\\,ou=x+uid=b,ou=Vendas"), "LDAP://CN=a\\,ou=x+UID=b,OU=Vendas");
  EXPECT_EQ(CaminhoAds("CN=José,OU=Área"), "LDAP://CN=José,OU=Área");
}
