/*
 * Forks a child that changes folder and identity before calling fn, while the parent polls for its
 * end against a deadline. The exit status carries either fn's answer or a code reserved for a
 * failed change.
 */
#include "tests/support/outro_usuario.h"

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

bool PodeTrocarDeUsuario() { return ::geteuid() == 0; }

std::optional<int> ExecutarComoOutroUsuario(const std::string& Pasta, const std::function<int()>& fn) {
  if (!PodeTrocarDeUsuario()) return std::nullopt;
  constexpr int kNaoTrocou = 125;
  const pid_t filho = ::fork();
  if (filho < 0) return std::nullopt;
  if (filho == 0) {
    // Groups and gid go before the uid: once the uid is dropped, the process no longer has the
    // right to change them.
    if (::chdir(Pasta.c_str()) != 0 || ::setgroups(0, nullptr) != 0 ||
        ::setresgid(kGidOutroUsuario, kGidOutroUsuario, kGidOutroUsuario) != 0 ||
        ::setresuid(kUidOutroUsuario, kUidOutroUsuario, kUidOutroUsuario) != 0 || ::geteuid() != kUidOutroUsuario)
      ::_exit(kNaoTrocou);
    ::_exit(fn());
  }
  const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  int estado = 0;
  for (;;) {
    const pid_t r = ::waitpid(filho, &estado, WNOHANG);
    if (r == filho) break;
    if (r < 0 || std::chrono::steady_clock::now() > limite) {
      ::kill(filho, SIGKILL);
      ::waitpid(filho, nullptr, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // An fn that answers 125 is indistinguishable from a failed change.
  if (!WIFEXITED(estado) || WEXITSTATUS(estado) == kNaoTrocou) return std::nullopt;
  return WEXITSTATUS(estado);
}
