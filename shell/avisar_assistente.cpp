#include "shell/avisar_assistente.h"

#include <QWidget>

#include "foundation/untDialog.h"

void AvisarAssistente(const std::string& Mensagem, QWidget* Foco) {
  std::string resposta;
  MostraDialogo(Foco ? Foco->window() : nullptr, kCaptionAtencao, Mensagem, {bdOk}, idInformacao, resposta);
  if (Foco && Foco->isVisible() && Foco->isEnabled()) Foco->setFocus();
}
