#pragma once
// The plan reply of the contract form: its pieces, and which of them may run as statements.
#include <string>
#include <vector>

// A statement of the plan reply that may run: one INSERT, UPDATE or DELETE on tab_plano_contrato
// whose values are literals (quoted texts, numbers, NULL) and whose condition compares the plan's
// own columns with literals. No other table, sub-query, FROM, RETURNING, function call, comment or
// second statement.
bool ComandoPlanoPermitido(const std::string& Comando);
// The pieces of an "ok:" plan reply, each ended by "|"; an unterminated last piece is left out
// (and reported in Descartado).
std::vector<std::string> ComandosPlano(const std::string& Resposta, std::string& Descartado);
