/*
 * Loads zlt01.so at run time and uses it only through its C exports, with wide text going in and
 * coming out. Each text it returns must be handed back through the library's own release function,
 * which resposta() does after copying it. Settings come from the file named in ZALTOR_CONF, which
 * a test rewrites before its first login. The longest test starts a directory and the login pages
 * and writes their addresses into that file, so that it covers the whole way from the export to
 * both kinds of login.
 */
#include "login/zlt01_exports.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "foundation/companion_library.h"
#include "foundation/texto_largo.h"
#include "login/zlt01_identity.h"
#include "tests/login/diretorio_teste.h"
#include "tests/login/paginas_login_teste.h"
#include "tests/support/temp_dir.h"

namespace {

// zlt01.so loaded by absolute path from the program folder, as the main program loads it.
class LoginZlt01 : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* pasta = std::getenv("ZALTOR_PROGRAM_DIR");
    ASSERT_NE(pasta, nullptr);
    // RTLD_NOW resolves the functions at load time, so one that is missing shows up here and not
    // in the middle of a login; RTLD_LOCAL keeps the library's symbols out of later look-ups by
    // other libraries.
    handle_ = dlopen((std::string(pasta) + "/" + kArquivoZlt01).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    usuarioValido_ = reinterpret_cast<Zlt01UsuarioValido>(dlsym(handle_, kExportUsuarioValido));
    chave_ = reinterpret_cast<Zlt01ChaveKervado>(dlsym(handle_, kExportChaveKervado));
    liberar_ = reinterpret_cast<Zlt01LiberarMemoria>(dlsym(handle_, kExportLiberarMemoriaZlt01));
    // Without all three functions no test can run, and calling a null one would crash.
    ASSERT_TRUE(usuarioValido_ && chave_ && liberar_);
    writeFileBytes(dir_.file("zaltor.conf"), "[login]\nconta_teste=TESTE\n");
    setenv("ZALTOR_CONF", dir_.file("zaltor.conf").c_str(), 1);
  }
  // Also runs when SetUp stopped early, so the handle may still be null.
  void TearDown() override {
    unsetenv("ZALTOR_CONF");
    if (handle_) dlclose(handle_);
  }

  // Takes over a text returned by the library: copies it, then frees it with the library's own
  // function, so the pointer must not be used afterwards.
  std::string resposta(wchar_t* texto) {
    EXPECT_NE(texto, nullptr);
    std::string s = deTextoLargo(texto);
    liberar_(texto);
    return s;
  }

  // Arguments as UTF-8; nullptr stays a null argument.
  std::string login(const char* u, const char* s, const char* d, const char* url) {
    const auto largo = [](const char* t) { return t ? std::optional<std::wstring>(paraTextoLargo(t)) : std::nullopt; };
    // These hold the wide texts until the call has returned, since ptr only gives pointers into
    // them.
    const auto lu = largo(u), ls = largo(s), ld = largo(d), lurl = largo(url);
    const auto ptr = [](const std::optional<std::wstring>& t) { return t ? t->c_str() : nullptr; };
    return resposta(usuarioValido_(nullptr, ptr(lu), ptr(ls), ptr(ld), ptr(lurl)));
  }

  TempDir dir_;
  void* handle_ = nullptr;
  Zlt01UsuarioValido usuarioValido_ = nullptr;
  Zlt01ChaveKervado chave_ = nullptr;
  Zlt01LiberarMemoria liberar_ = nullptr;
};

}  // namespace

TEST_F(LoginZlt01, IdentityAnswersTheSharedConstant) { EXPECT_EQ(resposta(chave_()), kIdentidadeZlt01); }

TEST_F(LoginZlt01, OnlyTheCExportsAreVisible) {
  // dlsym gives null for a name that is not exported, so internal functions must be hidden both
  // under a C++ mangled name and under a plain one.
  EXPECT_EQ(dlsym(handle_, "_Z13DominioParaDNRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"), nullptr);
  EXPECT_EQ(dlsym(handle_, "LerConfiguracao"), nullptr);
  liberar_(nullptr);  // freeing nothing is allowed
}

TEST_F(LoginZlt01, AnswersThroughTheExport) {
  // The test account matches whatever the letter case and is answered in capitals, although
  // nothing useful is at the web address.
  EXPECT_EQ(login("teste", "Teste", "corp.example", "https://127.0.0.1:1/"), "ok:TESTE|TESTE|");
  EXPECT_EQ(login("ana", "", "corp.example", ""), "Usuário e/ou Senha inválido");
  // With credentials but neither a domain nor an address there is nothing to ask, and the answer
  // is empty.
  EXPECT_EQ(login("ana", "segredo", nullptr, nullptr), "");
  EXPECT_EQ(login(nullptr, nullptr, nullptr, nullptr), "Usuário e/ou Senha inválido");
}

TEST_F(LoginZlt01, MissingTestAccountKeyMeansNoTestAccount) {
  writeFileBytes(dir_.file("zaltor.conf"), "[login]\n");
  EXPECT_EQ(login("TESTE", "TESTE", "", ""), "");
}

TEST_F(LoginZlt01, DomainAndWebLoginTakeTheirSettingsFromTheInstallation) {
  // Both servers start first, because their addresses must be known before the settings file is
  // written.
  SlapdTestServer diretorio("dc=corp,dc=example", kEsquemaDominio, dadosDominio());
  PaginasLoginTeste site;
  const PaginasLogin p = site.paginas();
  writeFileBytes(dir_.file("zaltor.conf"),
                 "[login]\nconta_teste=TESTE\n"
                 "ldap_endereco=" +
                     diretorio.ldapUrl() +
                     "\n"
                     "ldap_identidade=" +
                     kIdentidadeTeste +
                     "\n"
                     "ldap_ca=" +
                     diretorio.certificates().caFile +
                     "\n"
                     "pagina_a_login=" +
                     p.aLogin + "\npagina_a_aviso=" + p.aAviso +
                     "\n"
                     "pagina_a_troca_senha=" +
                     p.aTrocaSenha + "\npagina_a_solicita_senha=" + p.aSolicitaSenha +
                     "\n"
                     "pagina_principal_1=" +
                     p.principal1 + "\npagina_principal_2=" + p.principal2 +
                     "\n"
                     "pagina_b_inicio=" +
                     p.bInicio + "\npagina_b_login=" + p.bLogin +
                     "\n"
                     "pagina_b_recusa=" +
                     p.bRecusa +
                     "\nsite_arquivo=https://arquivo.example\n"
                     "[web]\nca_extra=" +
                     site.certificados().caFile + "\n");
  // With a domain given, the directory's answer is returned even though an address is passed too.
  EXPECT_EQ(login("ana", "certa", "corp.example", site.url("/entrada").c_str()), "ok:Vendas|ANA|");
  EXPECT_EQ(login("ana", "errada", "corp.example", ""), "7-Usuário e/ou senha inválido no domínio");
  // Without a domain the web pages decide, and fixed texts stand in place of the unit and the user
  // name.
  EXPECT_EQ(login("ana", "certa", "", site.url("/entrada").c_str()), "ok:SEMPERFIL|SEMPDV|");
  // This login ends on the change-password page, so the user is sent to the address from
  // site_arquivo.
  EXPECT_EQ(login("velha", "x", "", site.url("/entrada").c_str()),
            "Acesse o site (https://arquivo.example) para executar os procedimentos necessários.");
  EXPECT_EQ(login("bia", "certa", "", p.bInicio.c_str()), "ok:SEMPERFIL|SEMPDV|");
}

TEST_F(LoginZlt01, TheSharedLoaderReadsTheIdentity) {
  BibliotecaCompanheira zlt01(kArquivoZlt01);
  // The "?" turns a missing text into a failed comparison.
  EXPECT_EQ(zlt01.textoLargo(kExportChaveKervado).value_or("?"), kIdentidadeZlt01);
}
