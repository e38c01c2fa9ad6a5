/*
 * Shows a notice over the given widget's window, or without a parent when Foco is null.
 */
#include "shell/avisar_assistente.h"

#include <QWidget>

#include "foundation/untDialog.h"
#include "shell/grupos/apoio_grupos.h"

void AvisarAssistente(const std::string& Mensagem, QWidget* Foco) {
  MostraAviso(Foco ? Foco->window() : nullptr, kCaptionAtencao, Mensagem);
  FocarSeVisivel(Foco);
}
