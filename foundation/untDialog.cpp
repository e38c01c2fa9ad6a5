#include "untDialog.h"

#include "dialog_layout.h"
#include "dialog_window.h"

namespace {
RespondedorDialogo& respondedorAtual() {
  static RespondedorDialogo respondedor;
  return respondedor;
}
}  // namespace

void DefinirRespondedorDialogo(RespondedorDialogo respondedor) { respondedorAtual() = std::move(respondedor); }

void MostraDialogo(QWidget* Owner, const std::string& Caption, const std::string& Mensagem,
                   const std::vector<TBotaoDialogo>& Botoes, int Icone, std::string& Resultado) {
  const PedidoDialogo pedido{Caption, Mensagem, Botoes, Icone};
  if (const RespondedorDialogo& respondedor = respondedorAtual()) {
    std::string resposta = respondedor(pedido);
    if (!resposta.empty()) Resultado = std::move(resposta);
    return;
  }

  JanelaDialogo janela(Owner, pedido, FontesFigurasDialogo{});
  const int resultado = janela.exec();
  if (const auto resposta = RespostaResultadoModal(resultado)) Resultado = *resposta;
}
