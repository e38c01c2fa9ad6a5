#pragma once
// A web transport for tests that makes the real HTTPS call and, once the reply has been read and
// before the caller has it, runs Acao: a test ends the process there (between a post's reply and
// the row's update) or changes what the station meets next. A call that fails runs nothing.
// Installed for as long as the object lives.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/transporte_web.h"
#include "tests/support/substituto.h"

class TransporteAposResposta final : public TransporteWeb {
 public:
  explicit TransporteAposResposta(std::function<void()> Acao) : acao_(std::move(Acao)) {}
  TransporteAposResposta(const TransporteAposResposta&) = delete;
  TransporteAposResposta& operator=(const TransporteAposResposta&) = delete;

  web::Reply PostarMultipart(const std::string& Url, const std::vector<web::FormField>& Campos,
                             const web::FilePart& Arquivo, const web::RequestOptions& Opcoes) override {
    web::Reply resposta = real_.PostarMultipart(Url, Campos, Arquivo, Opcoes);
    acao_();
    return resposta;
  }

 private:
  std::function<void()> acao_;
  TransporteWebSistema real_;
  Substituto<TransporteWeb> instalado_{colaboradores::TransporteWeb, *this};
};
