#pragma once
// Throw-away certificates for HTTPS on loopback: a test certificate authority and a server
// certificate it signed for 127.0.0.1 and localhost. Made fresh where they are needed (tests, the
// demo run); the authority's key is never written anywhere, so nothing else can be signed with it.
#include <string>

namespace archive_service {

struct TestCertificates {
  std::string caFile;           // the authority's certificate (PEM), for the client to trust
  std::string certificateFile;  // the server's certificate (PEM)
  std::string keyFile;          // the server's private key (PEM, readable by the owner only)
};

// Writes "ca.pem", "server.pem" and "server.key" into folder (which must exist), replacing files
// of those names. Throws std::runtime_error when OpenSSL or the files fail.
TestCertificates generateTestCertificates(const std::string& folder, int validDays = 30);

}  // namespace archive_service
