// The hidden browser's page loads over the system's HTTPS client, with one cookie jar for the
// whole login (the login systems keep their session in cookies).
#include "login/transporte_web.h"

#include "platform/web/web_client.h"

namespace {

class TransporteWeb : public TransporteNavegador {
 public:
  std::optional<PaginaCarregada> carregar(const RequisicaoWeb& requisicao, int segundos) override {
    web::RequestOptions opcoes;
    opcoes.timeoutSeconds = segundos;
    opcoes.cookies = &cookies_;
    opcoes.errorStatusIsReply = true;
    try {
      const web::Reply r = requisicao.post
                               ? web::postForm(requisicao.url, requisicao.corpo, requisicao.tipoConteudo, opcoes)
                               : web::get(requisicao.url, opcoes);
      return PaginaCarregada{r.finalUrl.empty() ? requisicao.url : r.finalUrl, r.body, r.contentType};
    } catch (const web::WebError&) {
      return std::nullopt;
    }
  }

 private:
  web::CookieJar cookies_;
};

}  // namespace

std::unique_ptr<TransporteNavegador> CriarTransporteWeb() { return std::make_unique<TransporteWeb>(); }

std::string AutenticarURL(const PaginasLogin& paginas, const std::string& UsuarioURL, const std::string& SenhaURL,
                          const std::string& EnderecoURL) {
  auto transporte = CriarTransporteWeb();
  return AutenticarURL(paginas, UsuarioURL, SenhaURL, EnderecoURL, *transporte);
}
