#pragma once
// The wizard's notices to the operator.
#include <string>

class QWidget;

// Shows Mensagem in the system's dialog (caption "Zaltor QZ - Atenção", OK, information picture)
// over Foco's window, then gives Foco the focus back when it can take it.
void AvisarAssistente(const std::string& Mensagem, QWidget* Foco = nullptr);
