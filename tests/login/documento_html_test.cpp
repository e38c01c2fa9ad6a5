/*
 * Exercises DocumentoHtml, which is built from a page's text, content type and address and can
 * then be filled and clicked by element name. No server takes part: a click that submits a form
 * leaves a request in navegacao(), and the tests read its method, address, content type and body.
 * The usual order is PreencherCampo for the fields, ClicarElemento for the button, then
 * navegacao(), which is empty until a form is submitted. The last tests read html() instead, which
 * writes the page back as UTF-8 text.
 */
#include "login/documento_html.h"

#include <gtest/gtest.h>

namespace {

// Most controls stand for one rule of form data: an input outside the form that shares its name
// with one inside, a value with a plus sign, a checkbox that is not ticked, a ticked one without a
// value, a disabled input and two submit buttons.
const char* kPaginaLogin = R"(<!DOCTYPE html>
<html><head><title>Login</title></head><body>
<p>Bem-vindo <b>operador</b></p>
<input type="text" name="UsuLogin" value="fora do formulario">
<form method="post" action="login.aspx?ReturnUrl=%2fprincipal" id="form1">
  <input type="hidden" name="__VIEWSTATE" value="dDw+">
  <input type="text" name="UsuLogin">
  <input type="password" name="Password">
  <input type="checkbox" name="lembrar" value="1">
  <input type="checkbox" name="termos" checked>
  <select name="perfil"><option value="v">Vendas</option><option value="a" selected>Atendimento</option></select>
  <textarea name="obs">linha</textarea>
  <input type="text" name="bloqueado" value="x" disabled>
  <input type="submit" name="Cancelar" value="Cancelar">
  <input type="submit" name="Enter" value="Entrar">
</form>
</body></html>)";

}  // namespace

TEST(LoginDocumentoHtml, FillsNamedInputsAndSubmitsTheFormOfTheClickedButton) {
  DocumentoHtml doc(kPaginaLogin, "text/html; charset=utf-8", "https://a.example/authentication/login.aspx");
  EXPECT_TRUE(doc.PreencherCampo("UsuLogin", "ana maria"));
  EXPECT_TRUE(doc.PreencherCampo("Password", "p&ss=1 ção"));
  // Filling fields alone must not submit anything.
  EXPECT_FALSE(doc.navegacao().has_value());
  EXPECT_TRUE(doc.ClicarElemento("Enter"));
  ASSERT_TRUE(doc.navegacao().has_value());
  const RequisicaoWeb& r = *doc.navegacao();
  EXPECT_TRUE(r.post);
  // The relative action replaces the last path segment of the page's address, and its "%2f" is
  // kept as written instead of being escaped again.
  EXPECT_EQ(r.url, "https://a.example/authentication/login.aspx?ReturnUrl=%2fprincipal");
  EXPECT_EQ(r.tipoConteudo, "application/x-www-form-urlencoded");
  // Fields follow page order. "lembrar" is not ticked and "bloqueado" is disabled, so both are
  // left out; "termos" has no value and sends "on"; of the two submit buttons only the clicked one
  // is sent. Spaces become %20, not a plus sign.
  EXPECT_EQ(r.corpo,
            "__VIEWSTATE=dDw%2B&UsuLogin=ana%20maria&Password=p%26ss%3D1%20%C3%A7%C3%A3o&termos=on&perfil=a&obs=linha"
            "&Enter=Entrar");
}

TEST(LoginDocumentoHtml, NamesOutsideFormsOrMissingAreNotFound) {
  DocumentoHtml doc(kPaginaLogin, "text/html", "https://a.example/x");
  EXPECT_FALSE(doc.PreencherCampo("usulogin", "x"));  // names are matched exactly
  // "Entrar" is the button's value; elements are found by name, which here is "Enter".
  EXPECT_FALSE(doc.ClicarElemento("Entrar"));
  EXPECT_FALSE(doc.navegacao().has_value());

  DocumentoHtml semFormulario("<html><body><input name=UsuLogin><input type=submit name=Enter></body></html>",
                              "text/html", "https://a.example/x");
  EXPECT_FALSE(semFormulario.PreencherCampo("UsuLogin", "ana"));
  EXPECT_FALSE(semFormulario.ClicarElemento("Enter"));
}

TEST(LoginDocumentoHtml, EveryFormGetsTheValueAndAGetFormBuildsItsQuery) {
  DocumentoHtml doc(
      "<html><body><form action='/b'><input name=username></form>"
      "<form action='https://b.example/TruskLogin/auth#x'><input name=username><input name=password>"
      "<input type=image name=button src=ok.png></form></body></html>",
      "text/html; charset=windows-1252", "https://b.example/TruskLogin/?a");
  EXPECT_TRUE(doc.PreencherCampo("username", "João"));
  EXPECT_TRUE(doc.PreencherCampo("password", "s"));
  EXPECT_TRUE(doc.ClicarElemento("button"));
  ASSERT_TRUE(doc.navegacao().has_value());
  // A form without a method is a GET, so its fields go into the address. The fragment "#x" of the
  // action is dropped.
  EXPECT_FALSE(doc.navegacao()->post);
  // The page is Windows-1252, so is its form data; an image button sends where it was clicked.
  EXPECT_EQ(doc.navegacao()->url, "https://b.example/TruskLogin/auth?username=Jo%E3o&password=s&button.x=0&button.y=0");
  EXPECT_NE(doc.html().find("<INPUT name=username value=\"João\">"), std::string::npos) << doc.html();
}

TEST(LoginDocumentoHtml, ClickingAPlainButtonSubmitsNothing) {
  DocumentoHtml doc("<form><input type=button name=b value=B><button type=button name=c>C</button></form>", "text/html",
                    "https://a.example/p");
  // True means that the element was found, not that a request was made.
  EXPECT_TRUE(doc.ClicarElemento("b"));
  EXPECT_TRUE(doc.ClicarElemento("c"));
  EXPECT_FALSE(doc.navegacao().has_value());
}

TEST(LoginDocumentoHtml, MarkupIsShownInTheLegacyBrowserForm) {
  DocumentoHtml doc(
      "<html><body><div class=\"aviso geral\"><span id=\"Message\">Senha expirada &amp; bloqueada</span>"
      "<br></div></body></html>",
      "text/html; charset=utf-8", "https://a.example/authentication/Warning.aspx");
  const std::string html = doc.html();
  // Tag names come out in capitals, and quotes stay only where the value needs them: "aviso geral"
  // has a space, Message does not.
  EXPECT_NE(html.find("<DIV class=\"aviso geral\"><SPAN id=Message>Senha expirada &amp; bloqueada</SPAN><BR></DIV>"),
            std::string::npos)
      << html;
}

TEST(LoginDocumentoHtml, PageEncodingComesFromItsOwnDeclarationWhenTheHeaderHasNone) {
  const std::string utf8 = "<html><head><meta charset=\"utf-8\"></head><body><span>ação</span></body></html>";
  EXPECT_NE(DocumentoHtml(utf8, "text/html", "https://a/").html().find("ação"), std::string::npos);
  const std::string latin = "<html><body><span>a\xE7\xE3o</span></body></html>";  // no declaration at all
  // The bytes E7 E3 are "ç" and "ã" in the Western single-byte encodings, and html() still answers
  // in UTF-8.
  EXPECT_NE(DocumentoHtml(latin, "text/html", "https://a/").html().find("ação"), std::string::npos);
}
