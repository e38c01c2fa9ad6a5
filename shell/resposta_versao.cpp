/*
 * Splits a version reply into its fields and reads strict whole numbers: "ok:1.2|500|x" gives
 * version "1.2", rest "500|x" and size "500".
 */
#include "shell/resposta_versao.h"

#include <charconv>

bool LerRespostaVersao(const std::string& Resposta, RespostaVersao& R) {
  if (Resposta.compare(0, 3, "ok:") != 0) return false;
  const std::string corpo = Resposta.substr(3);
  const auto barra = corpo.find('|');
  R.Versao = corpo.substr(0, barra);
  R.Resto = barra == std::string::npos ? std::string() : corpo.substr(barra + 1);
  return true;
}

std::string TamanhoResposta(const std::string& Resto) { return Resto.substr(0, Resto.find('|')); }

bool NumeroInteiro(const std::string& Texto, std::int64_t& Numero) {
  if (Texto.empty()) return false;
  const char* inicio = Texto.data();
  const char* fim = inicio + Texto.size();
  if (*inicio == '+') return false;
  // Parsing stops at the first non-digit, so "12a" returns false yet leaves 12 in Numero; an
  // overflowing number leaves Numero unchanged.
  const auto [ate, erro] = std::from_chars(inicio, fim, Numero);
  return erro == std::errc() && ate == fim;
}
