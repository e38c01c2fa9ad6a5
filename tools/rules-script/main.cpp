// rules-script: writes the encrypted rules script a station runs at start from a plain SQL file.
//
//   rules-script [--chave FRASE] ENTRADA.sql SAIDA.zlt
//
// Without --chave the key phrase is the installation's own, [cifra] chave_base of zaltor.conf
// ($ZALTOR_CONF when set). Prefer the settings file: a phrase on the command line is visible to
// the other users of the machine while the tool runs.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "foundation/zaltor_conf.h"
#include "tools/rules-script/rules_script_writer.h"

namespace {

int uso() {
  std::cerr << "uso: rules-script [--chave FRASE] ENTRADA.sql SAIDA.zlt\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string frase, entrada, saida;
  bool fraseDada = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argumento = argv[i];
    if (argumento == "--chave") {
      if (i + 1 >= argc) return uso();
      frase = argv[++i];
      fraseDada = true;
    } else if (entrada.empty()) {
      entrada = argumento;
    } else if (saida.empty()) {
      saida = argumento;
    } else {
      return uso();
    }
  }
  if (entrada.empty() || saida.empty()) return uso();

  if (!fraseDada) {
    const auto configurada = LerConfiguracao("cifra", "chave_base");
    if (!configurada || configurada->empty()) {
      std::cerr << "rules-script: chave_base da seção [cifra] não encontrada em " << arquivoConfiguracao() << "\n";
      return 1;
    }
    frase = *configurada;
  }
  if (frase.empty()) {
    std::cerr << "rules-script: a frase-chave não pode ser vazia\n";
    return 1;
  }

  std::ifstream arquivoEntrada(entrada, std::ios::binary);
  if (!arquivoEntrada) {
    std::cerr << "rules-script: não foi possível ler " << entrada << "\n";
    return 1;
  }
  const std::string sql((std::istreambuf_iterator<char>(arquivoEntrada)), std::istreambuf_iterator<char>());

  std::ofstream arquivoSaida(saida, std::ios::binary | std::ios::trunc);
  arquivoSaida << CifrarScriptRegras(sql, frase);
  arquivoSaida.close();
  if (!arquivoSaida) {
    std::cerr << "rules-script: não foi possível gravar " << saida << "\n";
    return 1;
  }
  return 0;
}
