#pragma once
// Replies of the query service's point-of-sale check: "ok:" followed by pairs, each a code, "|",
// a name and "|".
#include <optional>
#include <string>
#include <vector>

struct PontoVenda {
  std::string Codigo;
  std::string Nome;
  bool operator==(const PontoVenda&) const = default;
};

struct ParesPontoVenda {
  std::vector<PontoVenda> Pares;  // the complete pairs, in the order of the reply
  std::string Resto;              // what followed the last complete pair (empty for a clean reply)
};

// The pairs of a reply whose first three characters are exactly "ok:"; nothing for any other reply.
std::optional<ParesPontoVenda> LerParesPontoVenda(const std::string& Resposta);

// The points of sale the login may offer: the pairs of a well-formed reply. A reply that is not
// "ok:", has no pair, leaves text after its last pair or names a pair without a code answers
// nothing, and the login then changes nothing.
std::optional<std::vector<PontoVenda>> PontosVendaLogin(const std::string& Resposta);

// The login's questions: one point of sale, or several.
std::string PerguntaPontoVendaUnico(const PontoVenda& Ponto);
std::string PerguntaPontosVenda(const std::vector<PontoVenda>& Pontos);
