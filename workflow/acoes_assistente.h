#pragma once
// The actions that options and groups of the rules carry: show a message, show the screen again,
// hide, show, toggle, enable or disable another option, validate the screen, open the contract form.
#include <string>

#include "foundation/contrato_atual.h"

struct TAcao;

// Runs one action by its type (0 to 8; any other type does nothing). Type 4 does not run while
// gloReaplicandoSelecao is set; while it runs it sets the flag, and it leaves the flag as it found it.
void ExecutarAcao(const TAcao& Acao);

// The message shown when a contract template is missing.
inline const std::string kMensagemContratoAusente =
    "Não foi possível localizar o contrato.\r\nFavor entrar em contato com o suporte.";
