/*
 * Forks a child that installs a signal handler and then a seccomp filter trapping the rename
 * system calls, and runs the body there. The handler counts in the child's own copy of memory, so
 * the child's exit status is what carries the count to the parent.
 */
#include "tests/support/os/renomear_recusado.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace {

volatile sig_atomic_t gTentativas = 0;

// The refused call: counted, and answered as the system answers a refusal.
void aoRenomear(int, siginfo_t*, void* contexto) {
  gTentativas = gTentativas + 1;
  // RAX holds a system call's result on x86-64, so libc sees -EACCES and the caller gets -1 with
  // errno EACCES.
  static_cast<ucontext_t*>(contexto)->uc_mcontext.gregs[REG_RAX] = -EACCES;
}

bool recusarRenomear() {
  struct sigaction acao {};
  acao.sa_sigaction = aoRenomear;
  acao.sa_flags = SA_SIGINFO;
  if (::sigaction(SIGSYS, &acao, nullptr) != 0) return false;
  // Jump offsets count skipped instructions: a match on SYS_rename skips 3, on SYS_renameat 2 and
  // on SYS_renameat2 1, all landing on the final TRAP.
  sock_filter programa[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_rename, 3, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
  };
  sock_fprog filtro{static_cast<unsigned short>(sizeof programa / sizeof programa[0]), programa};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filtro) == 0;
}

}  // namespace

int TentativasComRenomearRecusado(const std::function<bool()>& Corpo) {
  const pid_t filho = ::fork();
  if (filho < 0) return -1;
  if (filho == 0) {
    if (!recusarRenomear()) ::_exit(201);
    const bool certo = Corpo();
    ::_exit(certo ? (gTentativas < 200 ? gTentativas : 200) : 202);
  }
  int estado = 0;
  // Counts are capped at 200, leaving 201 (no filter) and 202 (Corpo false) to mean failure.
  if (::waitpid(filho, &estado, 0) != filho || !WIFEXITED(estado) || WEXITSTATUS(estado) > 200) return -1;
  return WEXITSTATUS(estado);
}
