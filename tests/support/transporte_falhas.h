#pragma once
// A web peer that fails on purpose, for the upload side's error paths: an HTTPS server on a free
// loopback port (its own throw-away certificate authority, trusted by the system's HTTPS client
// while the object lives) that answers every request with one fault:
//   Travar        reads the request and never answers (until the object goes);
//   CortarNoEnvio reads the headers and part of the body, then drops the connection;
//   Erro5xx       answers with a server error status (503 unless told otherwise).
// Tests that include this link zaltor_test_transporte_falhas.
#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"

class TransporteFalhas {
 public:
  enum class Falha { Travar, CortarNoEnvio, Erro5xx };

  explicit TransporteFalhas(Falha falha, int status = 503);
  ~TransporteFalhas();
  TransporteFalhas(const TransporteFalhas&) = delete;
  TransporteFalhas& operator=(const TransporteFalhas&) = delete;

  // "https://127.0.0.1:<port>" followed by path.
  std::string url(const std::string& path) const;
  // Connections taken so far, and body bytes read before a cut.
  int conexoes() const { return conexoes_; }
  std::size_t bytesCorpo() const { return bytesCorpo_; }

 private:
  void servir();
  void atender(int fd);

  Falha falha_;
  int status_;
  TempDir dir_;
  std::string caFile_;
  void* contexto_ = nullptr;  // SSL_CTX
  int escuta_ = -1;
  int porta_ = 0;
  std::atomic<bool> parar_{false};
  std::atomic<int> conexoes_{0};
  std::atomic<std::size_t> bytesCorpo_{0};
  std::thread thread_;
};
