/*
 * Runs a web login page by page. AutenticarURL loads a request, parses the reply and hands it to
 * DocumentoCompleto, which compares the page's address with the configured ones and either fills
 * and clicks a form or sets the state. A click leaves the next request in the document, and the
 * loop goes on while there is one and the state is still validating. RespostaAutenticacaoURL then
 * turns the state into text.
 */
#include "login/untAutenticacaoURL.h"

#include <QString>

#include "foundation/texto.h"

namespace {

constexpr unsigned char kValidando = 0, kLogado = 1, kRecusado = 2, kErro = 3;

// Position of agulha in texto ignoring letter case, or npos.
std::size_t acharSemCaixa(const std::string& texto, const std::string& agulha) {
  // An empty text would otherwise be found at position 0.
  if (agulha.empty()) return std::string::npos;
  const QString t = QString::fromStdString(texto);
  const qsizetype p = t.indexOf(QString::fromStdString(agulha), 0, Qt::CaseInsensitive);
  if (p < 0) return std::string::npos;
  // Qt counts UTF-16 units while callers cut bytes, so the part before the match is converted back
  // and measured: in "é<" the "<" is at 1 for Qt but at byte 2.
  return static_cast<std::size_t>(t.left(p).toStdString().size());
}

// An empty setting names no page.
bool eh(const std::string& url, const std::string& pagina) { return !pagina.empty() && url == pagina; }

}  // namespace

std::string TextoEntre(const std::string& Texto, const std::string& Inicio, const std::string& Fim) {
  if (Texto.empty()) return {};
  const std::size_t i = acharSemCaixa(Texto, Inicio);
  const std::size_t f = acharSemCaixa(Texto, Fim);
  if (i != std::string::npos && f != std::string::npos) {
    const std::size_t depois = i + Inicio.size();
    return f > depois ? Texto.substr(depois, f - depois) : std::string();
  }
  if (i != std::string::npos) return Texto.substr(i + Inicio.size());
  if (f != std::string::npos) return Texto.substr(0, f);
  return {};
}

void DocumentoCompleto(EstadoAutenticacao& estado, const PaginasLogin& p, const std::string& Usuario,
                       const std::string& Senha, const std::string& url, DocumentoHtml& doc) {
  // Each of the three actions is tried even when an earlier one found nothing.
  const auto preencherEClicar = [&](const char* campoUsuario, const char* campoSenha, const char* botao) {
    // The fields are filled before the click, since the click submits the form.
    bool ok = doc.PreencherCampo(campoUsuario, Usuario);
    ok = doc.PreencherCampo(campoSenha, Senha) && ok;
    ok = doc.ClicarElemento(botao) && ok;
    if (!ok) estado.StatusAutenticacao = kErro;
  };

  const bool sistemaA = eh(url, p.aLogin) || eh(url, p.aAviso) || eh(url, p.aTrocaSenha) || eh(url, p.aSolicitaSenha);
  const bool principal = eh(url, p.principal1) || eh(url, p.principal2);
  if (!sistemaA && !principal) {
    // An unknown page leaves the state validating and clicks nothing, so the loop in AutenticarURL
    // ends there.
    if (!eh(url, p.bInicio) && !eh(url, p.bLogin) && !eh(url, p.bRecusa)) return;
    ++estado.ContadorPaginas;
    if (eh(url, p.bLogin)) preencherEClicar("username", "password", "button");
    if (eh(url, p.bRecusa)) estado.StatusAutenticacao = kRecusado;
    // The count includes this page. Login page and then landing makes 2 and logs in; the landing
    // as the very first page makes 1 and is an error.
    if (eh(url, p.bInicio)) estado.StatusAutenticacao = estado.ContadorPaginas == 2 ? kLogado : kErro;
    return;
  }
  if (eh(url, p.aTrocaSenha) || eh(url, p.aSolicitaSenha)) {
    estado.StatusAutenticacao = kErro;
    estado.MensagemAutenticacao = "Acesse o site (" + p.siteArquivo + ") para executar os procedimentos necessários.";
  }
  if (eh(url, p.aLogin)) preencherEClicar("UsuLogin", "Password", "Enter");
  if (principal) estado.StatusAutenticacao = kLogado;
  if (eh(url, p.aAviso)) {
    estado.StatusAutenticacao = kRecusado;
    const std::string marcador = "<SPAN id=Message>";
    const std::string html = doc.html();
    const std::size_t inicio = acharSemCaixa(html, marcador);
    // TextoEntre looks for both marks from the start, so an earlier "</SPAN>" would come before
    // the marker and give an empty text. Cutting at the marker avoids that.
    const std::string trecho = inicio == std::string::npos ? html : html.substr(inicio);
    estado.MensagemAutenticacao = ApararControles(TextoEntre(trecho, marcador, "</SPAN>"));
  }
  // The browser's address cache is cleared after every page; this browser keeps none.
}

std::string RespostaAutenticacaoURL(const EstadoAutenticacao& estado) {
  if (!estado.MensagemAutenticacao.empty()) return estado.MensagemAutenticacao;
  switch (estado.StatusAutenticacao) {
    case kValidando:
      // Reached when no page decided the login: the time ran out, a load failed or no further
      // request came.
      return "Validando.";
    case kLogado:
      return "ok:SEMPERFIL|SEMPDV|";
    case kRecusado:
      return "Usuário e/ou Senha inválido.";
    case kErro:
      return "Erro ao tentar conectar ao servidor.";
    default:
      return {};
  }
}

std::string AutenticarURL(const PaginasLogin& paginas, const std::string& UsuarioURL, const std::string& SenhaURL,
                          const std::string& EnderecoURL, TransporteNavegador& transporte,
                          std::chrono::milliseconds limite) {
  using Relogio = std::chrono::steady_clock;
  // A steady clock, so changes to the system time do not move the deadline.
  const auto prazo = Relogio::now() + limite;
  EstadoAutenticacao estado;
  std::optional<RequisicaoWeb> proxima = RequisicaoWeb{EnderecoURL, false, {}, {}};
  while (proxima && estado.StatusAutenticacao == kValidando) {
    const auto restante = std::chrono::duration_cast<std::chrono::seconds>(prazo - Relogio::now()).count();
    if (Relogio::now() >= prazo) break;
    // Whole seconds are cut off, so 900 ms left gives 0 and is raised to 1. The load may then
    // outlast the deadline, which is why it is tested again afterwards.
    const auto pagina = transporte.carregar(*proxima, static_cast<int>(std::max<long long>(restante, 1)));
    if (!pagina || Relogio::now() >= prazo) break;
    DocumentoHtml doc(pagina->bytes, pagina->tipoConteudo, pagina->url);
    DocumentoCompleto(estado, paginas, UsuarioURL, SenhaURL, pagina->url, doc);
    // Copied out, because doc ends with this pass. It is empty when nothing was submitted, which
    // ends the loop.
    proxima = doc.navegacao();
  }
  return RespostaAutenticacaoURL(estado);
}
