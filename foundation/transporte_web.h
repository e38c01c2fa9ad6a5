#pragma once
// The HTTPS post that carries a package to the reception service, behind an interface: the
// program installs the system's web client (TransporteWebSistema) with its other system
// collaborators; a test wraps the real call to act once the reply has been read and before the
// station records it (tests/support/transporte_apos_resposta.h).
#include <string>
#include <vector>

#include "foundation/colaborador.h"
#include "platform/web/web_client.h"

class TransporteWeb {
 public:
  virtual ~TransporteWeb() = default;
  // POSTs a multipart/form-data body: the fields in the order given, then the file. Throws
  // web::WebError as web::postMultipart does.
  virtual web::Reply PostarMultipart(const std::string& Url, const std::vector<web::FormField>& Campos,
                                     const web::FilePart& Arquivo, const web::RequestOptions& Opcoes) = 0;
};

// The system's HTTPS client (platform/web/web_client.h).
class TransporteWebSistema final : public TransporteWeb {
 public:
  web::Reply PostarMultipart(const std::string& Url, const std::vector<web::FormField>& Campos,
                             const web::FilePart& Arquivo, const web::RequestOptions& Opcoes) override;
};

namespace colaboradores {
inline Colaborador<::TransporteWeb> TransporteWeb{"TransporteWeb"};
}  // namespace colaboradores
