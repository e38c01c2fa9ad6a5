#pragma once
// The version service's reply: plain readers shared by the update check and its tests.
#include <cstdint>
#include <string>

// A version reply, "ok:" + version + "|" + rest. False (and R untouched) when the reply does not
// begin with "ok:".
struct RespostaVersao {
  std::string Versao;  // the text after "ok:" up to the first "|"
  std::string Resto;   // the text after that "|", empty when there is none
};
bool LerRespostaVersao(const std::string& Resposta, RespostaVersao& R);

// The size field of a reply's rest: the text up to the next "|", or all of it.
std::string TamanhoResposta(const std::string& Resto);

// A whole number written in decimal digits only (an optional leading "-" aside), into Numero.
bool NumeroInteiro(const std::string& Texto, std::int64_t& Numero);
