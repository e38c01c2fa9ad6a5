#pragma once
// A network of the calling thread's own: a fresh network namespace holding only its loopback,
// brought up. The programs this thread starts while it lives are born in it, so a program that
// listens on the fixed ports of a station (the database server's 8897 and 8898) meets neither
// another test nor a station running on this machine, and reaches nothing outside. The other
// threads of the process keep the machine's network; destruction gives this thread its own back.
// Making a network namespace needs the administrator's right: ativa() says whether it was made.
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

class RedePrivada {
 public:
  RedePrivada() {
    original_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (original_ < 0) {
      motivo_ = std::string("sem acesso à rede desta thread: ") + std::strerror(errno);
      return;
    }
    if (::unshare(CLONE_NEWNET) != 0) {
      motivo_ = std::string("não foi possível criar uma rede própria (precisa de root): ") + std::strerror(errno);
      return;
    }
    trocou_ = ativa_ = true;
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq pedido{};
    std::strncpy(pedido.ifr_name, "lo", IFNAMSIZ - 1);
    if (s < 0 || ::ioctl(s, SIOCGIFFLAGS, &pedido) != 0 ||
        (pedido.ifr_flags |= IFF_UP, ::ioctl(s, SIOCSIFFLAGS, &pedido)) != 0) {
      motivo_ = std::string("a interface de loopback da rede própria não subiu: ") + std::strerror(errno);
      ativa_ = false;
    }
    if (s >= 0) ::close(s);
  }
  ~RedePrivada() {
    if (trocou_ && ::setns(original_, CLONE_NEWNET) != 0) std::abort();  // the thread would stay cut off
    if (original_ >= 0) ::close(original_);
  }
  RedePrivada(const RedePrivada&) = delete;
  RedePrivada& operator=(const RedePrivada&) = delete;

  bool ativa() const { return ativa_; }
  const std::string& motivo() const { return motivo_; }

 private:
  int original_ = -1;
  bool trocou_ = false;
  bool ativa_ = false;
  std::string motivo_;
};
