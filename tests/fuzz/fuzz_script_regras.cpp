// The rules script as the start-up reads it: lines of enciphered statements, each deciphered with
// the base key, split into statements and translated into the engine's dialect.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "foundation/untCriptografia.h"
#include "platform/engine/dialect.h"
#include "platform/engine/engine_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream entrada(std::string(reinterpret_cast<const char*>(data), size));
  std::string linha;
  int linhas = 0;
  while (std::getline(entrada, linha) && ++linhas <= 64) {
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    const std::string instrucao = CryptString(false, linha, "frase base de teste");
    try {
      for (const auto& parte : engine::dialect::splitStatements(instrucao)) (void)engine::dialect::translateStatement(parte);
    } catch (const engine::EngineError&) {
    }
  }
  return 0;
}
