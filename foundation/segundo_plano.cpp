#include "foundation/segundo_plano.h"

#include <condition_variable>
#include <mutex>

namespace {

struct Estado {
  std::mutex mutex;
  std::condition_variable terminou;
  int emCurso = 0;
  bool encerrando = false;
};

// Never destroyed: in a program that ends without waiting, a worker may count itself out after
// the statics are gone.
Estado& estado() {
  static Estado* e = new Estado;
  return *e;
}

}  // namespace

bool segundo_plano_detalhe::Entrar() {
  Estado& e = estado();
  std::lock_guard lock(e.mutex);
  if (e.encerrando) return false;
  ++e.emCurso;
  return true;
}

void segundo_plano_detalhe::Sair() {
  Estado& e = estado();
  std::lock_guard lock(e.mutex);
  if (--e.emCurso == 0) e.terminou.notify_all();
}

void EncerrarSegundoPlano() {
  Estado& e = estado();
  std::unique_lock lock(e.mutex);
  e.encerrando = true;
  // Work that starts more work is still counted while it does, so the count reaches zero only
  // when the last of them is over.
  e.terminou.wait(lock, [&] { return e.emCurso == 0; });
}
