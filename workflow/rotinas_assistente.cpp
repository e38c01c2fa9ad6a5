/*
 * Forwards each wizard request to its routine in the table and returns its answer.
 */
#include "workflow/rotinas_assistente.h"

#include "foundation/rotinas.h"

bool ValidarTelaAssistente(const TAcao& Acao) { return Rotinas().AcaoValidarTela(Acao); }

bool PreencherContratoAssistente(const DadosContrato& Dados) { return Rotinas().PreencherContratoVexa(Dados); }
