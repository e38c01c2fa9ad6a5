/*
 * Hands message requests to whoever is installed in colaboradores::Dialogo, after checking the
 * calling thread, and falls back to the log when nobody is.
 */
#include "foundation/untDialog.h"

#include "foundation/thread_ui.h"
#include "foundation/untSalvarLogTxt.h"

void MostraDialogo(QWidget* Owner, const std::string& Caption, const std::string& Mensagem,
                   const std::vector<TBotaoDialogo>& Botoes, int Icone, std::string& Resultado) {
  ExigirThreadUI("MostraDialogo");
  const PedidoDialogo pedido{Caption, Mensagem, Botoes, Icone};
  if (!colaboradores::Dialogo.Instalado()) {
    SalvarLog("MostraDialogo", gloArquivoLog, "Diálogo sem janela instalada: " + Caption + " - " + Mensagem);
    return;
  }
  std::string resposta = colaboradores::Dialogo->Responder(Owner, pedido);
  if (!resposta.empty()) Resultado = std::move(resposta);
}

void MostraAviso(QWidget* Owner, const std::string& Caption, const std::string& Mensagem, int Icone) {
  // Starts empty and is dropped afterwards; MostraDialogo needs somewhere to put the answer.
  std::string resposta;
  MostraDialogo(Owner, Caption, Mensagem, {bdOk}, Icone, resposta);
}
