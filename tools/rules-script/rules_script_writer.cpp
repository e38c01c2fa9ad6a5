#include "tools/rules-script/rules_script_writer.h"

#include <sstream>

#include "foundation/untCriptografia.h"

namespace {

std::string semBrancosNasPontas(const std::string& texto) {
  const char* brancos = " \t\r\n\f\v";
  const auto inicio = texto.find_first_not_of(brancos);
  if (inicio == std::string::npos) return {};
  const auto fim = texto.find_last_not_of(brancos);
  return texto.substr(inicio, fim - inicio + 1);
}

}  // namespace

std::string CifrarScriptRegras(const std::string& TextoSQL, const std::string& Frase) {
  std::string resultado;
  std::istringstream entrada(TextoSQL);
  std::string linha;
  while (std::getline(entrada, linha)) {
    const std::string comando = semBrancosNasPontas(linha);
    if (comando.rfind("--", 0) == 0) continue;
    if (!comando.empty()) resultado += CryptString(true, comando, Frase);
    resultado += "\r\n";
  }
  return resultado;
}
