// "config.bkp" as the restore reads it: the first line deciphered with the data key, then the
// check that lets only one INSERT of the configuration row with literal values through.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/untCriptografia.h"
#include "shell/config_backup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string linha(reinterpret_cast<const char*>(data), size);
  linha = linha.substr(0, linha.find('\n'));
  if (!linha.empty() && linha.back() == '\r') linha.pop_back();
  (void)RestauracaoConfiguracaoValida(linha);
  const std::string instrucao = CryptString(false, linha, "chave de dados de teste");
  if (RestauracaoConfiguracaoValida(instrucao) && instrucao.find(';') != std::string::npos &&
      instrucao.find('\'') == std::string::npos)
    std::abort();  // a second statement can only hide inside a quoted text
  return 0;
}
