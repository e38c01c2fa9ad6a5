#include "foundation/untConsultarWEB.h"

#include "foundation/untSalvarLogTxt.h"
#include "foundation/windows1252.h"
#include "foundation/zaltor_conf.h"
#include "platform/web/form_encoding.h"
#include "platform/web/web_client.h"

void ConsultarWEB(const std::string& URL, const std::string& Dados, int Timeout, const std::string& ArquivoLog,
                  const std::string& ContentType, std::string& Resposta) {
  Resposta = "Erro consultando página da WEB. (COD050323)";
  try {
    web::RequestOptions options;
    options.timeoutSeconds = Timeout;
    web::Reply reply = web::postForm(URL, utf8ToWindows1252(Dados), ContentType, options);
    Resposta = windows1252ToUtf8(reply.body);
  } catch (const std::exception& e) {
    Resposta =
        "A conexão com o servidor pode estar comprometida. Caso a falha persista, favor contatar o administrador do "
        "sistema.";
    SalvarLog("ConsultarWEB", ArquivoLog, e.what());
  }
}

std::string CodificarValorWEB(const std::string& valor) { return web::percentEncode(utf8ToWindows1252(valor)); }

void CarregarConfiguracaoWeb() { web::setExtraCaFile(LerConfiguracao("web", "ca_extra").value_or("")); }
