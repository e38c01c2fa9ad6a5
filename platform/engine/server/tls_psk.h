#pragma once
// TLS 1.3 contexts whose only credential is a key both ends derive from the engine's encryption
// password. The client proves the key with the PSK binder, the server with its Finished message,
// so a peer with another password fails the handshake; the (EC)DHE exchange that goes with the
// key keeps past sessions secret even if the password leaks later.
#include <openssl/ssl.h>

#include <memory>
#include <string>

namespace engine::server {

struct SslCtxFree {
  void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
using SslCtxPtr = std::unique_ptr<SSL_CTX, SslCtxFree>;

// The 48-byte key of a password (PBKDF2-HMAC-SHA256 under a fixed label, so both ends agree
// without exchanging anything). Slow on purpose: worked out once per password in this process.
std::string derivePreSharedKey(const std::string& encryptionPassword);

// Throws EngineError when OpenSSL cannot build the context.
SslCtxPtr makeServerContext(const std::string& preSharedKey);
SslCtxPtr makeClientContext(const std::string& preSharedKey);

}  // namespace engine::server
