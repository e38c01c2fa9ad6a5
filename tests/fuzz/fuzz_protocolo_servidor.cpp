// The database server's wire messages as a hostile client may send them: every decoder either
// reads the message or throws ProtocolError.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/engine/server/wire_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view mensagem(reinterpret_cast<const char*>(data), size);
  using namespace engine::server::wire;
  try {
    (void)messageType(mensagem);
  } catch (const ProtocolError&) {
  }
  try {
    (void)decodeLogin(mensagem);
  } catch (const ProtocolError&) {
  }
  try {
    (void)decodeExecute(mensagem);
  } catch (const ProtocolError&) {
  }
  try {
    (void)decodeResult(mensagem);
  } catch (const ProtocolError&) {
  }
  try {
    (void)decodeError(mensagem);
  } catch (const ProtocolError&) {
  }
  return 0;
}
