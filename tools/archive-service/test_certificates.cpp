/*
 * Creates an authority and a server certificate in memory, then writes them and the server's key
 * as PEM files. The authority has to come first, because its name and key go into the server
 * certificate. Each step passes through check(), which turns a failure into an exception, while
 * Owned frees what was already made.
 */
#include "tools/archive-service/test_certificates.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace archive_service {

namespace {

// One deleter with an overload for each type lets Owned serve them all. unique_ptr does not call
// it for null.
struct OpenSslDeleter {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); }
  void operator()(FILE* f) const { std::fclose(f); }
};
template <typename T>
using Owned = std::unique_ptr<T, OpenSslDeleter>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificates: ") + what + " failed");
}

Owned<EVP_PKEY> newKey() {
  Owned<EVP_PKEY> key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key generation");
  return key;
}

// The context names both certificates because the key identifiers are worked out from them, so the
// public key must be set before this is called. X509_add_ext stores a copy; ext is still freed
// here.
void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  Owned<X509_EXTENSION> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
  check(ext != nullptr && X509_add_ext(cert, ext.get(), -1) == 1, "certificate extension");
}

// A certificate for `key` named `commonName`; self-signed when issuer is null.
Owned<X509> newCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, int validDays) {
  Owned<X509> cert(X509_new());
  check(cert != nullptr, "certificate creation");
  unsigned char serial[8];
  check(RAND_bytes(serial, sizeof serial) == 1, "serial number");
  serial[0] &= 0x7F;  // positive
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  check(bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get())), "serial number");
  BN_free(bn);
  // The encoded value 2 means X.509 version 3, the version that allows extensions.
  check(X509_set_version(cert.get(), 2) == 1, "certificate version");
  // Starting an hour back tolerates a client whose clock is slightly behind.
  check(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) != nullptr, "validity");
  check(X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400L * validDays) != nullptr, "validity");
  check(X509_set_pubkey(cert.get(), key) == 1, "public key");
  X509_NAME* name = X509_get_subject_name(cert.get());
  check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                                   0) == 1,
        "subject name");
  // A self-signed certificate is its own issuer, so its subject name must already be set when it
  // is copied as the issuer name.
  X509* signer = issuer ? issuer : cert.get();
  check(X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)) == 1, "issuer name");
  // Must precede the authority key identifier: when self-signed, that one is read from this
  // extension.
  addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
  if (!issuer) {
    addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
    addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    // Clients check the address they connect to against these names.
    addExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  }
  // Signing comes last because the signature covers everything set above. X509_sign returns the
  // signature's length, hence the test for more than 0.
  check(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signing");
  return cert;
}

Owned<FILE> openForWriting(const std::string& path, mode_t mode) {
  // The mode given to open applies only to a new file and is cut by the umask; fchmod sets it on
  // an existing file as well.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  check(fd >= 0, ("writing " + path).c_str());
  ::fchmod(fd, mode);
  Owned<FILE> file(::fdopen(fd, "w"));
  // Until fdopen succeeds nothing owns the descriptor, so it is closed by hand before check()
  // throws.
  if (!file) ::close(fd);
  check(file != nullptr, ("writing " + path).c_str());
  return file;
}

void writeCertificate(const std::string& path, X509* cert) {
  Owned<FILE> file = openForWriting(path, 0644);
  check(PEM_write_X509(file.get(), cert) == 1, ("writing " + path).c_str());
  // release() prevents a second close by the deleter. Buffered bytes are written here, so a full
  // disk may only show now.
  check(std::fclose(file.release()) == 0, ("writing " + path).c_str());
}

void writeKey(const std::string& path, EVP_PKEY* key) {
  Owned<FILE> file = openForWriting(path, 0600);
  check(PEM_write_PrivateKey(file.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, ("writing " + path).c_str());
  check(std::fclose(file.release()) == 0, ("writing " + path).c_str());
}

}  // namespace

TestCertificates generateTestCertificates(const std::string& folder, int validDays) {
  // An empty folder means the current directory; "x" and "x/" both give "x/ca.pem".
  std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  TestCertificates files{base + "ca.pem", base + "server.pem", base + "server.key"};

  Owned<EVP_PKEY> caKey = newKey();
  Owned<X509> ca = newCertificate(caKey.get(), "Zaltor test authority", nullptr, nullptr, validDays);
  Owned<EVP_PKEY> serverKey = newKey();
  Owned<X509> server = newCertificate(serverKey.get(), "127.0.0.1", ca.get(), caKey.get(), validDays);

  // Nothing is written until all keys and certificates exist, so a failed generation leaves
  // earlier files untouched.
  writeCertificate(files.caFile, ca.get());
  writeCertificate(files.certificateFile, server.get());
  writeKey(files.keyFile, serverKey.get());
  return files;
}

}  // namespace archive_service
