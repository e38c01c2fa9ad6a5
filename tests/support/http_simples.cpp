/*
 * Runs a cpp-httplib server on a thread of its own, from construction to destruction. The
 * constructor registers the handlers, binds a port and only then starts the listening thread; the
 * destructor stops the server and joins that thread.
 */
#include "tests/support/http_simples.h"

#include <httplib.h>

#include <stdexcept>
#include <thread>

struct ServidorHttpSimples::Estado {
  httplib::Server servidor;
  std::thread linha;
  int porta = 0;
};

ServidorHttpSimples::ServidorHttpSimples(std::string corpo) : estado_(std::make_unique<Estado>()) {
  const auto responder = [this, corpo](const httplib::Request&, httplib::Response& resposta) {
    ++pedidos_;
    resposta.set_content(corpo, "application/octet-stream");
  };
  estado_->servidor.Get(".*", responder);
  estado_->servidor.Post(".*", responder);
  // Bound before the thread starts, so url() has its port once construction ends.
  estado_->porta = estado_->servidor.bind_to_any_port("127.0.0.1");
  if (estado_->porta <= 0) throw std::runtime_error("no free port for the plain HTTP server");
  estado_->linha = std::thread([this] { estado_->servidor.listen_after_bind(); });
  // Waits at most 500 x 10 ms, about 5 seconds, for the listener to run.
  for (int i = 0; i < 500 && !estado_->servidor.is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

ServidorHttpSimples::~ServidorHttpSimples() {
  estado_->servidor.stop();
  if (estado_->linha.joinable()) estado_->linha.join();
}

std::string ServidorHttpSimples::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(estado_->porta) + path;
}
