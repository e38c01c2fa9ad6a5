#include "platform/engine/server/tls_psk.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <cstring>

#include "platform/engine/derivation_cache.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/server/remote_errors.h"

namespace engine::server {

namespace {

constexpr const char* kIdentity = "zaltor-engine";
constexpr const char* kLabel = "zaltor engine pre-shared key v1";
constexpr int kIterations = 100000;
constexpr std::size_t kKeyBytes = 48;
// TLS_AES_256_GCM_SHA384, the suite the key is bound to.
constexpr unsigned char kSuite[] = {0x13, 0x02};

void freeKey(void*, void* ptr, CRYPTO_EX_DATA*, int, long, void*) { delete static_cast<std::string*>(ptr); }

// The key travels with the context in an ex-data slot, freed with the context.
int keySlot() {
  static const int slot = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, freeKey);
  return slot;
}

const std::string* contextKey(SSL* ssl) {
  return static_cast<const std::string*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), keySlot()));
}

SSL_SESSION* sessionForKey(SSL* ssl, const std::string& key) {
  const SSL_CIPHER* cipher = SSL_CIPHER_find(ssl, kSuite);
  if (!cipher) return nullptr;
  SSL_SESSION* session = SSL_SESSION_new();
  if (!session) return nullptr;
  if (SSL_SESSION_set1_master_key(session, reinterpret_cast<const unsigned char*>(key.data()), key.size()) != 1 ||
      SSL_SESSION_set_cipher(session, cipher) != 1 || SSL_SESSION_set_protocol_version(session, TLS1_3_VERSION) != 1) {
    SSL_SESSION_free(session);
    return nullptr;
  }
  return session;
}

int useSession(SSL* ssl, const EVP_MD* md, const unsigned char** id, size_t* idlen, SSL_SESSION** out) {
  *out = nullptr;
  const std::string* key = contextKey(ssl);
  if (!key) return 0;
  SSL_SESSION* session = sessionForKey(ssl, *key);
  if (!session) return 0;
  // After a retry request the server has fixed the hash; our key only goes with SHA-384.
  if (md && md != SSL_CIPHER_get_handshake_digest(SSL_SESSION_get0_cipher(session))) {
    SSL_SESSION_free(session);
    return 1;
  }
  *id = reinterpret_cast<const unsigned char*>(kIdentity);
  *idlen = std::strlen(kIdentity);
  *out = session;
  return 1;
}

int findSession(SSL* ssl, const unsigned char* identity, size_t identityLength, SSL_SESSION** out) {
  *out = nullptr;
  const std::string* key = contextKey(ssl);
  if (!key) return 0;
  // An unknown identity gets no key: the handshake then fails, since there is no certificate.
  if (identityLength != std::strlen(kIdentity) || std::memcmp(identity, kIdentity, identityLength) != 0) return 1;
  *out = sessionForKey(ssl, *key);
  return *out ? 1 : 0;
}

std::string openSslError() {
  const unsigned long code = ERR_get_error();
  if (code == 0) return "unknown OpenSSL failure";
  char buf[256];
  ERR_error_string_n(code, buf, sizeof buf);
  return buf;
}

SslCtxPtr makeContext(const SSL_METHOD* method, const std::string& preSharedKey) {
  ERR_clear_error();
  SslCtxPtr ctx(SSL_CTX_new(method));
  if (!ctx) throw EngineError(kCannotConnect, "Cannot create the TLS context: " + openSslError());
  if (SSL_CTX_set_min_proto_version(ctx.get(), TLS1_3_VERSION) != 1 ||
      SSL_CTX_set_ciphersuites(ctx.get(), "TLS_AES_256_GCM_SHA384") != 1)
    throw EngineError(kCannotConnect, "Cannot set up TLS 1.3: " + openSslError());
  SSL_CTX_set_num_tickets(ctx.get(), 0);
  SSL_CTX_set_options(ctx.get(), SSL_OP_NO_TICKET);
  // Whole runs of records per read: one system call where a frame would take two or more.
  SSL_CTX_set_read_ahead(ctx.get(), 1);
  SSL_CTX_set_ex_data(ctx.get(), keySlot(), new std::string(preSharedKey));
  return ctx;
}

std::string deriveKey(const std::string& encryptionPassword) {
  unsigned char out[kKeyBytes];
  if (PKCS5_PBKDF2_HMAC(encryptionPassword.data(), static_cast<int>(encryptionPassword.size()),
                        reinterpret_cast<const unsigned char*>(kLabel), static_cast<int>(std::strlen(kLabel)),
                        kIterations, EVP_sha256(), sizeof out, out) != 1)
    throw EngineError(kCannotConnect, "Cannot derive the connection key");
  return std::string(reinterpret_cast<char*>(out), sizeof out);
}

}  // namespace

std::string derivePreSharedKey(const std::string& encryptionPassword) {
  // Every server start and every session of this process needs the key of the same password.
  static DerivationCache keys;
  return keys.get(encryptionPassword, [&] { return deriveKey(encryptionPassword); });
}

SslCtxPtr makeServerContext(const std::string& preSharedKey) {
  SslCtxPtr ctx = makeContext(TLS_server_method(), preSharedKey);
  SSL_CTX_set_psk_find_session_callback(ctx.get(), findSession);
  return ctx;
}

SslCtxPtr makeClientContext(const std::string& preSharedKey) {
  SslCtxPtr ctx = makeContext(TLS_client_method(), preSharedKey);
  SSL_CTX_set_psk_use_session_callback(ctx.get(), useSession);
  return ctx;
}

}  // namespace engine::server
