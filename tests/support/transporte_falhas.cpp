/*
 * Runs a small HTTPS peer on loopback that breaks each exchange in one chosen way. The constructor
 * prepares the certificates, binds the port, registers the certificate authority with the web
 * client and starts one thread. On that thread servir accepts a connection and hands it to
 * atender, which does the TLS handshake, collects the headers and then plays out the fault. The
 * test's thread shares only the atomic counters and the stop flag with it while it runs. The
 * destructor raises the flag and joins before it releases the socket and the TLS context.
 */
#include "tests/support/transporte_falhas.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

#include "platform/web/web_client.h"
#include "tools/archive-service/test_certificates.h"

namespace {

// Reads what is there within the wait; false when the peer is gone or the object is stopping.
bool ler(SSL* ssl, int fd, std::string& dados, const std::atomic<bool>& parar) {
  // Ten seconds bound the whole wait, cut into 50 ms polls so that a stopping object is noticed
  // between them.
  const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!parar && std::chrono::steady_clock::now() < fim) {
    // Bytes OpenSSL has already decrypted no longer make the socket readable, so polling while
    // some are pending would wait for data that is already here.
    if (SSL_pending(ssl) == 0) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
    }
    char buf[16384];
    const int n = SSL_read(ssl, buf, sizeof buf);
    if (n <= 0) return false;
    dados.append(buf, static_cast<std::size_t>(n));
    return true;
  }
  return false;
}

// Works on a lower-cased copy so the header is found in whatever case the client wrote it. The 15
// skips "content-length:", and stoull passes the blank and stops at the line end: "Content-Length:
// 42" gives 42. Without the header the size is 0.
std::size_t tamanhoCorpo(const std::string& cabecalhos) {
  std::string baixo = cabecalhos;
  std::transform(baixo.begin(), baixo.end(), baixo.begin(), [](unsigned char c) { return std::tolower(c); });
  const auto p = baixo.find("content-length:");
  if (p == std::string::npos) return 0;
  return static_cast<std::size_t>(std::stoull(baixo.substr(p + 15)));
}

}  // namespace

TransporteFalhas::TransporteFalhas(Falha falha, int status) : falha_(falha), status_(status) {
  const auto certificados = archive_service::generateTestCertificates(dir_.path().string());
  caFile_ = certificados.caFile;
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (ctx == nullptr || SSL_CTX_use_certificate_chain_file(ctx, certificados.certificateFile.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, certificados.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
    // SSL_CTX_free accepts null, so this also covers a context that could not be created.
    SSL_CTX_free(ctx);
    throw std::runtime_error("TransporteFalhas: certificado de teste inutilizável");
  }
  contexto_ = ctx;
  escuta_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, which lets the kernel pick a free one; getsockname then writes the real
  // number back into endereco for url to use.
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t tamanho = sizeof endereco;
  if (escuta_ < 0 || ::bind(escuta_, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 ||
      ::listen(escuta_, 8) != 0 || ::getsockname(escuta_, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0) {
    // A constructor that throws gets no destructor call, so the socket and the context are
    // released by hand here.
    if (escuta_ >= 0) ::close(escuta_);
    SSL_CTX_free(ctx);
    throw std::runtime_error("TransporteFalhas: porta de teste indisponível");
  }
  porta_ = ntohs(endereco.sin_port);
  // Registered only after the checks above have passed, so none of their throws leaves the
  // authority installed. The thread comes last because it uses the socket and the context.
  web::setExtraCaFile(caFile_);
  thread_ = std::thread([this] {
    // The client may give up and close while this peer still writes its answer: the write then
    // fails with EPIPE instead of a SIGPIPE that would end the whole test program.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    servir();
  });
}

// The join must come before the releases, since the thread may still be polling escuta_ or using
// the context.
TransporteFalhas::~TransporteFalhas() {
  parar_ = true;
  thread_.join();
  ::close(escuta_);
  SSL_CTX_free(static_cast<SSL_CTX*>(contexto_));
  web::setExtraCaFile("");
}

std::string TransporteFalhas::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(porta_) + path;
}

// Connections are served one after another: while atender holds one, the next waits in the listen
// queue.
void TransporteFalhas::servir() {
  while (!parar_) {
    pollfd p{escuta_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept4(escuta_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Counted before the handshake, so a client that connects and then rejects the certificate is
    // counted too.
    ++conexoes_;
    atender(fd);
    ::close(fd);
  }
}

void TransporteFalhas::atender(int fd) {
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(contexto_));
  SSL_set_fd(ssl, fd);
  // Without a receive limit, a client that connects and stays silent would block SSL_accept, and
  // with it the destructor's join.
  timeval limite{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limite, sizeof limite);
  if (SSL_accept(ssl) != 1) {
    SSL_free(ssl);
    return;
  }
  std::string dados;
  std::size_t fimCabecalhos = std::string::npos;
  // When the peer goes before the blank line, the position stays npos and no fault is played.
  while ((fimCabecalhos = dados.find("\r\n\r\n")) == std::string::npos) {
    if (!ler(ssl, fd, dados, parar_)) break;
  }
  if (fimCabecalhos != std::string::npos) {
    const std::string cabecalhos = dados.substr(0, fimCabecalhos);
    // A read can run past the blank line; those bytes already belong to the body and count towards
    // its size.
    std::string corpo = dados.substr(fimCabecalhos + 4);
    // A client that sent this expectation may hold its body back until the interim reply comes.
    if (cabecalhos.find("100-continue") != std::string::npos) {
      static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
      SSL_write(ssl, kContinue, sizeof kContinue - 1);
    }
    switch (falha_) {
      case Falha::Erro5xx: {
        // The whole request arrives, then the server fails.
        const std::size_t total = tamanhoCorpo(cabecalhos);
        while (corpo.size() < total && ler(ssl, fd, corpo, parar_)) {
        }
        bytesCorpo_ = corpo.size();
        const std::string texto = "Falha do servidor de teste";
        const std::string resposta =
            "HTTP/1.1 " + std::to_string(status_) +
            " Erro\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(texto.size()) +
            "\r\nConnection: close\r\n\r\n" + texto;
        SSL_write(ssl, resposta.data(), static_cast<int>(resposta.size()));
        SSL_shutdown(ssl);
        break;
      }
      case Falha::CortarNoEnvio: {
        // Part of the body arrives, then the connection goes without a word: a reset, no TLS close.
        const std::size_t parte = std::max<std::size_t>(1, tamanhoCorpo(cabecalhos) / 2);
        // For a Content-Length of 1000 this waits for 500 bytes, but one read may bring more, so
        // bytesCorpo_ can exceed the half. With no length it still waits for one byte.
        while (corpo.size() < parte && ler(ssl, fd, corpo, parar_)) {
        }
        bytesCorpo_ = corpo.size();
        // Lingering with a zero timeout makes the close in servir send a reset instead of an
        // orderly end.
        linger l{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        break;
      }
      case Falha::Travar:
        // Takes whatever comes and never answers.
        while (!parar_) {
          pollfd p{fd, POLLIN, 0};
          if (SSL_pending(ssl) == 0 && ::poll(&p, 1, 50) <= 0) continue;
          char buf[16384];
          const int n = SSL_read(ssl, buf, sizeof buf);
          if (n <= 0) break;
          corpo.append(buf, static_cast<std::size_t>(n));
        }
        // Stored only when the client leaves or the object stops; until then bytesCorpo() doesn't
        // show this connection's bytes.
        bytesCorpo_ = corpo.size();
        break;
    }
  }
  SSL_free(ssl);
}
