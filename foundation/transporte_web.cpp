/*
 * Forwards to web::postMultipart and returns its reply as it is; no retry happens at this level.
 */
#include "foundation/transporte_web.h"

web::Reply TransporteWebSistema::PostarMultipart(const std::string& Url, const std::vector<web::FormField>& Campos,
                                                 const web::FilePart& Arquivo, const web::RequestOptions& Opcoes) {
  return web::postMultipart(Url, Campos, Arquivo, Opcoes);
}
