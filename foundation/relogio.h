#pragma once
// The clock of retries and waits: what time it is and how to pause. The program uses the real
// clock; tests put a fake one in its place (tests/support/relogio_falso.h) so that a retry window
// of seconds passes at once.
#include <chrono>

class Relogio {
 public:
  using Instante = std::chrono::steady_clock::time_point;
  virtual ~Relogio() = default;
  virtual Instante Agora() = 0;
  virtual void Dormir(std::chrono::milliseconds Duracao) = 0;
};

// The clock in use; the real one unless a test set its own.
Relogio& RelogioAtual();
// nullptr restores the real clock. The clock must outlive its use.
void DefinirRelogio(Relogio* Novo);
