#pragma once
// A plain-HTTP server (no TLS) on a free port of 127.0.0.1 that answers every GET and POST with the
// same bytes and counts the requests: the other end of a redirect that leaves HTTPS.
#include <atomic>
#include <memory>
#include <string>

class ServidorHttpSimples {
 public:
  explicit ServidorHttpSimples(std::string corpo);
  ~ServidorHttpSimples();
  ServidorHttpSimples(const ServidorHttpSimples&) = delete;
  ServidorHttpSimples& operator=(const ServidorHttpSimples&) = delete;

  // "http://127.0.0.1:<port>" followed by path.
  std::string url(const std::string& path) const;
  int pedidos() const { return pedidos_; }

 private:
  struct Estado;
  std::unique_ptr<Estado> estado_;
  std::atomic<int> pedidos_{0};
};
