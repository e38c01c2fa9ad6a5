/*
 * Splits a point-of-sale reply into code and name pairs and picks the last one.
 */
#include "workflow/ponto_venda.h"

std::optional<ParesPontoVenda> LerParesPontoVenda(const std::string& Resposta) {
  if (Resposta.compare(0, 3, "ok:") != 0) return std::nullopt;
  ParesPontoVenda lidos;
  // "ok:12|Loja|34|Fil" gives the pair 12/Loja; 34 lacks the bar after its name, so "34|Fil"
  // becomes Resto.
  std::size_t pos = 3;
  for (;;) {
    const std::size_t fimCodigo = Resposta.find('|', pos);
    const std::size_t fimNome = fimCodigo == std::string::npos ? std::string::npos : Resposta.find('|', fimCodigo + 1);
    if (fimNome == std::string::npos) break;
    lidos.Pares.push_back(
        {Resposta.substr(pos, fimCodigo - pos), Resposta.substr(fimCodigo + 1, fimNome - fimCodigo - 1)});
    pos = fimNome + 1;
  }
  lidos.Resto = Resposta.substr(pos);
  return lidos;
}

PontoVenda UltimoPontoVenda(const ParesPontoVenda& Pares) {
  return Pares.Pares.empty() ? PontoVenda{} : Pares.Pares.back();
}
