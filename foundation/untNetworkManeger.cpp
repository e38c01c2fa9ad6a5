/*
 * Answers three network questions through blocking system calls and reports failure in the result
 * itself: false, an empty string or "-1". The port test opens its own non-blocking socket and
 * waits on it with poll, so its wait is bounded by the caller's timeout. The two lookups go
 * through the system resolver, which sets its own time limits.
 */
#include "foundation/untNetworkManeger.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

bool TestarPortaTCP(const std::string& Host, int Port, int TimeoutMs) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The range is checked before the cast to 16 bits, which would turn 65537 into port 1.
  if (Port <= 0 || Port > 65535 || ::inet_pton(AF_INET, Host.c_str(), &address.sin_addr) != 1) return false;
  address.sin_port = htons(static_cast<std::uint16_t>(Port));

  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (!connected && errno == EINPROGRESS) {
    // The deadline is fixed once, so a wait interrupted by a signal resumes with the time left
    // instead of starting over. A zero or negative timeout still polls once without waiting.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs > 0 ? TimeoutMs : 0);
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      pollfd p{fd, POLLOUT, 0};
      const int ready = ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
      if (ready < 0 && errno == EINTR) continue;
      if (ready > 0) {
        // Writable means finished, well or not: a refused connection is writable too.
        int error = 0;
        socklen_t size = sizeof error;
        connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
      }
      break;
    }
  }
  ::close(fd);
  return connected;
}

std::string DominioDoNome(const std::string& Nome) {
  const auto dot = Nome.find('.');
  // "pc1.loja.local" gives "loja.local".
  return dot == std::string::npos ? Nome : Nome.substr(dot + 1);
}

void ObterDominioIP(const std::string& Address, std::string& Result) {
  Result.clear();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  if (::inet_pton(AF_INET, Address.c_str(), &address.sin_addr) != 1) return;
  char host[NI_MAXHOST] = {};
  if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof address, host, sizeof host, nullptr, 0,
                    NI_NAMEREQD) != 0)
    return;
  Result = DominioDoNome(host);
}

void ObterIPHost(const std::string& Host, std::string& Result) {
  Result = "-1";
  if (Host.empty()) return;
  addrinfo hints{};
  // Asking for IPv4 only is what makes the cast to sockaddr_in below valid; the first address
  // found is the answer.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(Host.c_str(), nullptr, &hints, &found) != 0 || !found) return;
  char text[INET_ADDRSTRLEN] = {};
  if (::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text))
    Result = text;
  ::freeaddrinfo(found);
}
