#pragma once
// The web login: a hidden browser opens the login address, and each page it completes is matched
// against the known pages of the carrier's login systems, which fill the form, submit it, or
// decide the outcome.
#include <chrono>
#include <optional>
#include <string>

#include "login/documento_html.h"
#include "login/untAutenticacaoGlo.h"

// Full addresses of the known pages (installation settings) and the archive site's address.
struct PaginasLogin {
  std::string aLogin;          // login system A: ".../authentication/login.aspx"
  std::string aAviso;          // ".../authentication/Warning.aspx"
  std::string aTrocaSenha;     // ".../authentication/ChangeUserPassword.aspx"
  std::string aSolicitaSenha;  // ".../authentication/solicitaSenha.aspx"
  std::string principal1;      // document-archive main page, first host: ".../principal.php"
  std::string principal2;      // the same on the second host
  std::string bInicio;         // login system B landing: ".../ged/index.html"
  std::string bLogin;          // ".../TruskLogin/?" followed by the landing address in double quotes
  std::string bRecusa;         // ".../TruskLogin/auth-up"
  std::string siteArquivo;     // public address of the document-archive site
};

// The text between Inicio and Fim, both searched from the start of Texto ignoring letter case.
// Only Inicio found: everything after it; only Fim found: everything before it; neither, or an
// empty Texto: empty. Fim before the end of Inicio: empty.
std::string TextoEntre(const std::string& Texto, const std::string& Inicio, const std::string& Fim);

// What a completed page at url does: fills and clicks in doc, or sets the state.
void DocumentoCompleto(EstadoAutenticacao& estado, const PaginasLogin& paginas, const std::string& Usuario,
                       const std::string& Senha, const std::string& url, DocumentoHtml& doc);

// The answer for a finished web login.
std::string RespostaAutenticacaoURL(const EstadoAutenticacao& estado);

// A page as the browser received it.
struct PaginaCarregada {
  std::string url;  // after redirects
  std::string bytes;
  std::string tipoConteudo;
};

// How the hidden browser fetches pages; one object per login, keeping its cookies.
class TransporteNavegador {
 public:
  virtual ~TransporteNavegador() = default;
  // The page for the request, or nothing when none could be loaded within segundos.
  virtual std::optional<PaginaCarregada> carregar(const RequisicaoWeb& requisicao, int segundos) = 0;
};

// Runs the web login from EnderecoURL until a page decides it or the time limit passes, and
// answers as RespostaAutenticacaoURL. When no further page comes (nothing loaded, nothing
// submitted) the browser would only sit idle until the limit, so the answer is given at once.
std::string AutenticarURL(const PaginasLogin& paginas, const std::string& UsuarioURL, const std::string& SenhaURL,
                          const std::string& EnderecoURL, TransporteNavegador& transporte,
                          std::chrono::milliseconds limite = std::chrono::seconds(60));

// The same over the system's HTTPS client (transporte_web.cpp).
std::string AutenticarURL(const PaginasLogin& paginas, const std::string& UsuarioURL, const std::string& SenhaURL,
                          const std::string& EnderecoURL);
