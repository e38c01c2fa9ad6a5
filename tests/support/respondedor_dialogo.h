#pragma once
// The message dialog answered by a test instead of the window (colaboradores::Dialogo): the
// function gets each request and answers the pressed button's result (empty: the caller's result
// stays as it was). nullptr puts back whatever answered before the test's first function (the
// test program's window).
#include <functional>
#include <string>

#include "foundation/untDialog.h"

using RespostaDialogo = std::function<std::string(const PedidoDialogo&)>;

class RespondedorDialogoTeste final : public RespondedorDialogo {
 public:
  std::string Responder(QWidget*, const PedidoDialogo& Pedido) override { return resposta(Pedido); }
  RespostaDialogo resposta;
};

inline void DefinirRespondedorDialogo(RespostaDialogo Resposta) {
  static RespondedorDialogoTeste teste;
  static RespondedorDialogo* anterior = nullptr;
  static bool instalado = false;
  if (Resposta) {
    teste.resposta = std::move(Resposta);
    if (!instalado) anterior = colaboradores::Dialogo.Instalar(teste);
    instalado = true;
  } else if (instalado) {
    colaboradores::Dialogo.Restaurar(anterior);
    instalado = false;
    teste.resposta = nullptr;
  }
}
