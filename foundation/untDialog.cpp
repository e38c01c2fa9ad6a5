#include "foundation/untDialog.h"

#include "foundation/thread_ui.h"
#include "foundation/untSalvarLogTxt.h"

namespace {
RespondedorDialogo& respondedorAtual() {
  static RespondedorDialogo respondedor;
  return respondedor;
}
JanelaDialogoModal& janelaAtual() {
  static JanelaDialogoModal janela;
  return janela;
}
}  // namespace

void DefinirRespondedorDialogo(RespondedorDialogo respondedor) { respondedorAtual() = std::move(respondedor); }

void DefinirJanelaDialogo(JanelaDialogoModal janela) { janelaAtual() = std::move(janela); }

bool JanelaDialogoInstalada() { return static_cast<bool>(janelaAtual()); }

void MostraDialogo(QWidget* Owner, const std::string& Caption, const std::string& Mensagem,
                   const std::vector<TBotaoDialogo>& Botoes, int Icone, std::string& Resultado) {
  ExigirThreadUI("MostraDialogo");
  const PedidoDialogo pedido{Caption, Mensagem, Botoes, Icone};
  if (const RespondedorDialogo& respondedor = respondedorAtual()) {
    std::string resposta = respondedor(pedido);
    if (!resposta.empty()) Resultado = std::move(resposta);
    return;
  }
  if (const JanelaDialogoModal& janela = janelaAtual()) {
    std::string resposta = janela(Owner, pedido);
    if (!resposta.empty()) Resultado = std::move(resposta);
    return;
  }
  SalvarLog("MostraDialogo", gloArquivoLog, "Diálogo sem janela instalada: " + Caption + " - " + Mensagem);
}

void MostraAviso(QWidget* Owner, const std::string& Caption, const std::string& Mensagem, int Icone) {
  std::string resposta;
  MostraDialogo(Owner, Caption, Mensagem, {bdOk}, Icone, resposta);
}
