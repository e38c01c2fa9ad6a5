#pragma once
// The login's reading of the point-of-sale check's reply (the reply's pairs: workflow/ponto_venda.h).
#include <optional>
#include <string>
#include <vector>

#include "workflow/ponto_venda.h"

// The points of sale the login may offer: the pairs of a well-formed reply. A reply that is not
// "ok:", has no pair, leaves text after its last pair or names a pair without a code answers
// nothing, and the login then changes nothing.
std::optional<std::vector<PontoVenda>> PontosVendaLogin(const std::string& Resposta);

// The login's questions: one point of sale, or several.
std::string PerguntaPontoVendaUnico(const PontoVenda& Ponto);
std::string PerguntaPontosVenda(const std::vector<PontoVenda>& Pontos);
