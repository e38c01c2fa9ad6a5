#include "shell/ponto_venda_resposta.h"

namespace {

std::string Descricao(const PontoVenda& p) { return p.Codigo + " - \"" + p.Nome + "\""; }

const char* const kConfirmacao = ".\r\nEssa informação está correta?";

}  // namespace

std::optional<ParesPontoVenda> LerParesPontoVenda(const std::string& Resposta) {
  if (Resposta.compare(0, 3, "ok:") != 0) return std::nullopt;
  ParesPontoVenda lidos;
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

std::optional<std::vector<PontoVenda>> PontosVendaLogin(const std::string& Resposta) {
  auto lidos = LerParesPontoVenda(Resposta);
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
