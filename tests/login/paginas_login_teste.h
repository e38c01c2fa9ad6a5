/*
 * One rule answers requests by path, method, cookies and form values, and paginas() hands the same
 * paths to the login code as its settings, so a path changed in one must be changed in the other.
 * The helpers in paginas_login_teste build the page bodies. Tests set the switches and then run a
 * login; the rule reads them at each request, which is why they are atomic.
 */
#pragma once
// The login pages of both carrier login systems, served by the archive stand-in for the web login
// tests. System A: an ASP.NET-style login form keeping its session in a cookie, with warning,
// change-password and main pages. System B: a landing page that sends a visitor without session
// to its login page, which accepts or refuses.
#include <atomic>
#include <string>

#include "login/untAutenticacaoURL.h"
#include "tests/support/https_test_service.h"

// The rule keeps a pointer to this object, so the object must stay where it is; the atomic members
// already prevent copying and moving.
class PaginasLoginTeste {
 public:
  PaginasLoginTeste();

  // The addresses the login library is configured with.
  PaginasLogin paginas() const;
  std::string url(const std::string& path) const { return servico_.url(path); }
  archive_service::ArchiveService& servico() { return servico_.service(); }
  const archive_service::TestCertificates& certificados() const { return servico_.certificates(); }

  // Behaviours a test can switch.
  std::atomic<bool> semBotaoEnter{false};     // A's login form lacks its "Enter" button
  std::atomic<bool> loginSempreVolta{false};  // A's form always answers with itself again
  std::atomic<bool> bInicioSemLogin{false};   // B's landing page opens without asking to log in

  // Only a text for messages that send the user to the archive site; no page is served under it.
  static constexpr const char* kSiteArquivo = "https://arquivo.example";

 private:
  HttpsTestService servico_;
};

namespace paginas_login_teste {

// Wraps a body fragment in a whole page. The status is 200 unless given, as for the 401 of B's
// refusal page.
inline archive_service::ServiceReply pagina(const std::string& corpo, int status = 200) {
  auto r = archive_service::ServiceReply::text("<html><head><title>t</title></head><body>" + corpo + "</body></html>",
                                               status);
  r.contentType = "text/html; charset=windows-1252";
  return r;
}

// The plus sign in __VIEWSTATE means a space in form data unless it is sent as %2B, so the POST
// check below also tests the client's encoding.
inline std::string formularioA(bool comBotao) {
  return "<form method=\"post\" action=\"login.aspx\" id=\"form1\">"
         "<input type=\"hidden\" name=\"__VIEWSTATE\" value=\"dDw+\">"
         "<input type=\"text\" name=\"UsuLogin\"><input type=\"password\" name=\"Password\">" +
         std::string(comBotao ? "<input type=\"submit\" name=\"Enter\" value=\"Entrar\">" : "") + "</form>";
}

}  // namespace paginas_login_teste

inline PaginasLoginTeste::PaginasLoginTeste() {
  // The conditions are tried from top to bottom and the first match answers.
  servico_->addRule(
      [this](const archive_service::ReceivedRequest& req) -> std::optional<archive_service::ServiceReply> {
        using namespace paginas_login_teste;
        using archive_service::ServiceReply;
        // Paths are compared exactly, with letter case.
        const std::string& p = req.path;
        const std::string cookies = req.header("Cookie");
        // System A.
        if (p == "/entrada") return ServiceReply::redirect("/authentication/login.aspx");
        if (p == "/entrada-maiusculas") return ServiceReply::redirect("/Authentication/Login.aspx");
        // Both spellings serve the form, but only the one in small letters accepts a POST.
        if ((p == "/authentication/login.aspx" || p == "/Authentication/Login.aspx") && req.method == "GET") {
          ServiceReply r = pagina(formularioA(!semBotaoEnter));
          // The POST below wants this cookie back, so a client that drops cookies gets the form
          // again.
          r.headers.emplace_back("Set-Cookie", "ASP.NET_SessionId=s1; path=/");
          return r;
        }
        if (p == "/authentication/login.aspx" && req.method == "POST") {
          // Checked before the user name: without the session cookie or the right __VIEWSTATE even
          // a correct account only gets the form back. This form always has its button, whatever
          // semBotaoEnter says.
          if (loginSempreVolta || cookies.find("ASP.NET_SessionId=s1") == std::string::npos ||
              req.value("__VIEWSTATE") != "dDw+")
            return pagina(formularioA(true));
          // The user name picks the outcome. "velha" and "esquecida" are redirected whatever their
          // password, "ana" and "carla" need "certa", and everyone else lands on the warning page.
          const std::string u = req.value("UsuLogin"), s = req.value("Password");
          if (u == "velha") return ServiceReply::redirect("/authentication/ChangeUserPassword.aspx");
          if (u == "esquecida") return ServiceReply::redirect("/authentication/solicitaSenha.aspx");
          if (u == "ana" && s == "certa") return ServiceReply::redirect("/principal.php");
          // Ends on the same server under the name localhost, which is the address paginas() gives
          // as principal2.
          if (u == "carla" && s == "certa")
            return ServiceReply::redirect("https://localhost:" + std::to_string(servico_->port()) + "/principal.php");
          return ServiceReply::redirect("/authentication/Warning.aspx");
        }
        // The message is surrounded by line breaks and spaces, as the reader of the page will meet
        // it.
        if (p == "/authentication/Warning.aspx")
          return pagina(
              "<div class=\"caixa\"><span id=\"Message\">\r\n  Usuário ou senha inválidos. Tentativas restantes: "
              "2\r\n</span></div>");
        if (p == "/authentication/ChangeUserPassword.aspx" || p == "/authentication/solicitaSenha.aspx")
          return pagina("<form><input name=NovaSenha></form>");
        if (p == "/principal.php") return pagina("<h1>Arquivo de documentos</h1>");
        // System B.
        if (p == "/ged/index.html") {
          // Without the cookie set by a successful login, or the switch, the visitor is sent to
          // the login page.
          if (bInicioSemLogin || cookies.find("trusk=ok") != std::string::npos) return pagina("<h1>GED</h1>");
          return ServiceReply::redirect(paginas().bLogin);
        }
        if (p == "/TruskLogin/" && req.method == "GET")
          return pagina(
              "<form method=post action=\"/TruskLogin/auth\"><input name=username>"
              "<input type=password name=password><button name=button>Entrar</button></form>");
        if (p == "/TruskLogin/auth") {
          if (req.value("username") == "bia" && req.value("password") == "certa") {
            ServiceReply r = ServiceReply::redirect("/ged/index.html");
            r.headers.emplace_back("Set-Cookie", "trusk=ok; path=/");
            return r;
          }
          // A refusal takes two steps: a redirect to this address, which then answers 401.
          return ServiceReply::redirect("/TruskLogin/auth-up");
        }
        if (p == "/TruskLogin/auth-up") return pagina("Acesso negado", 401);
        // No condition matched, so this rule gives no reply.
        return std::nullopt;
      });
}

inline PaginasLogin PaginasLoginTeste::paginas() const {
  PaginasLogin p;
  p.aLogin = url("/authentication/login.aspx");
  p.aAviso = url("/authentication/Warning.aspx");
  p.aTrocaSenha = url("/authentication/ChangeUserPassword.aspx");
  p.aSolicitaSenha = url("/authentication/solicitaSenha.aspx");
  p.principal1 = url("/principal.php");
  p.principal2 = "https://localhost:" + url("").substr(url("").rfind(':') + 1) + "/principal.php";
  p.bInicio = url("/ged/index.html");
  // The landing page's address is carried in quotes as the query, and the redirect from that page
  // uses this same text.
  p.bLogin = url("/TruskLogin/?\"" + p.bInicio + "\"");
  p.bRecusa = url("/TruskLogin/auth-up");
  p.siteArquivo = kSiteArquivo;
  return p;
}
