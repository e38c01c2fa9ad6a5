#pragma once
// Replies of the query service's point-of-sale check (the login's and the index-data screen's):
// "ok:" followed by pairs, each a code, "|", a name and "|".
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

// The point of sale an "ok:" reply names for the index-data screen: its last complete pair, as
// it stands; an empty code and name when the reply holds no complete pair.
PontoVenda UltimoPontoVenda(const ParesPontoVenda& Pares);
