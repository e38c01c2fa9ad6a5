// The statement rewriter that enciphers a statement's text literals: any statement text either
// comes back rewritten or is refused with SQLRecusado, never anything worse.
#include <cstddef>
#include <cstdint>
#include <string>

#include "database/CriptografarSQL.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string sql(reinterpret_cast<const char*>(data), size);
  try {
    (void)CriptografarSQL(sql, "chave de teste");
  } catch (const SQLRecusado&) {
  }
  (void)LiteralFicaEmClaro(sql, 2026);
  return 0;
}
