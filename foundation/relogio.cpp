#include "foundation/relogio.h"

#include <atomic>
#include <thread>

namespace {

class RelogioReal final : public Relogio {
 public:
  Instante Agora() override { return std::chrono::steady_clock::now(); }
  void Dormir(std::chrono::milliseconds Duracao) override { std::this_thread::sleep_for(Duracao); }
};

RelogioReal gReal;
std::atomic<Relogio*> gAtual{nullptr};

}  // namespace

Relogio& RelogioAtual() {
  Relogio* r = gAtual.load();
  return r != nullptr ? *r : gReal;
}

void DefinirRelogio(Relogio* Novo) { gAtual = Novo; }
