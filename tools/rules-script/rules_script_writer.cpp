/*
 * Enciphers SQL text line by line; a comment line leaves no line behind, so the numbers of the
 * lines after it drop by one in the result.
 */
#include "tools/rules-script/rules_script_writer.h"

#include <sstream>

#include "foundation/texto.h"
#include "foundation/untCriptografia.h"

std::string CifrarScriptRegras(const std::string& TextoSQL, const std::string& Frase) {
  std::string resultado;
  std::istringstream entrada(TextoSQL);
  std::string linha;
  while (std::getline(entrada, linha)) {
    const std::string comando = ApararBrancos(linha);
    if (comando.rfind("--", 0) == 0) continue;
    if (!comando.empty()) resultado += CryptString(true, comando, Frase);
    resultado += "\r\n";
  }
  return resultado;
}
