#pragma once
// Holds a loopback port while the server that listened on it is down, so that the server can come
// back on the same port. A port left free meanwhile may be taken by anything on the machine: a
// connection of another test that happens to get it as its local port, or a client of the server
// itself that connects to its own address (a loopback connection to a free port of the local
// range can land on itself). The reservation is a socket bound to the port that never listens:
// connections to it are refused, no other socket can take the port, and a server that binds it
// with SO_REUSEADDR (as the engine and the FTP server do) still can. Release it once the server
// listens again.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class PortaReservada {
 public:
  PortaReservada() = default;
  // Binds the port; Reservada() tells whether that worked (it fails while something listens).
  explicit PortaReservada(int porta) { reservar(porta); }
  ~PortaReservada() { liberar(); }
  PortaReservada(const PortaReservada&) = delete;
  PortaReservada& operator=(const PortaReservada&) = delete;

  bool reservar(int porta) {
    liberar();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    const int um = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    endereco.sin_port = htons(static_cast<unsigned short>(porta));
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0) liberar();
    return Reservada();
  }
  void liberar() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool Reservada() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};
