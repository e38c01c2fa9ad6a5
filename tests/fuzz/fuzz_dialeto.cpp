// The dialect translation: splitting a script into statements and translating each one. Input the
// engine does not support ends in an EngineError, never in a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/dialect.h"
#include "platform/engine/engine_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view sql(reinterpret_cast<const char*>(data), size);
  try {
    (void)engine::dialect::tokenize(sql);
    (void)engine::dialect::rewriteIfNull(sql);
    (void)engine::dialect::fromItems(sql);
    if (const auto tabela = engine::dialect::parseCreateTable(sql)) {
      (void)tabela->build();
      (void)engine::dialect::redefineColumn(sql, "coluna", "INTEGER");
    }
    for (const auto& statement : engine::dialect::splitStatements(sql)) {
      try {
        (void)engine::dialect::translateStatement(statement);
      } catch (const engine::EngineError&) {
      }
    }
  } catch (const engine::EngineError&) {
  }
  return 0;
}
