/*
 * Turns the point-of-sale check's reply into the list the login may offer, and words the
 * operator's confirmation question for one point or for several joined by commas.
 */
#include "shell/ponto_venda_resposta.h"

namespace {

std::string Descricao(const PontoVenda& p) { return p.Codigo + " - \"" + p.Nome + "\""; }

const char* const kConfirmacao = ".\r\nEssa informação está correta?";

}  // namespace

std::optional<std::vector<PontoVenda>> PontosVendaLogin(const std::string& Resposta) {
  auto lidos = LerParesPontoVenda(Resposta);
  // One flaw discards the whole reply, even if earlier pairs were read well, so the login does not
  // work on part of a list.
  if (!lidos || lidos->Pares.empty() || !lidos->Resto.empty()) return std::nullopt;
  for (const auto& p : lidos->Pares) {
    if (p.Codigo.empty()) return std::nullopt;
  }
  return std::move(lidos->Pares);
}

std::string PerguntaPontoVendaUnico(const PontoVenda& Ponto) {
  return "Atualmente você está associado ao ponto de venda " + Descricao(Ponto) + kConfirmacao;
}

std::string PerguntaPontosVenda(const std::vector<PontoVenda>& Pontos) {
  std::string lista;
  for (const auto& p : Pontos) {
    if (!lista.empty()) lista += ", ";
    lista += Descricao(p);
  }
  return "Atualmente você está associado aos pontos de venda " + lista + kConfirmacao;
}
