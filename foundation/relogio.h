#pragma once
// The clock of retries, waits and dates: what time it is, how to pause, and the calendar date and
// time the program writes down. The program installs the system's clock (RelogioSistema); tests
// install a fake one (tests/support/relogio_falso.h) so that a retry window of seconds passes at
// once or a package carries a known date.
#include <QDateTime>
#include <chrono>

#include "foundation/colaborador.h"

class Relogio {
 public:
  using Instante = std::chrono::steady_clock::time_point;
  virtual ~Relogio() = default;
  virtual Instante Agora() = 0;
  virtual void Dormir(std::chrono::milliseconds Duracao) = 0;
  // The local date and time.
  virtual QDateTime DataHora() = 0;
};

// The system's clock: the steady clock, a pause of the calling thread, the local date and time.
class RelogioSistema final : public Relogio {
 public:
  Instante Agora() override;
  void Dormir(std::chrono::milliseconds Duracao) override;
  QDateTime DataHora() override;
};

namespace colaboradores {
inline Colaborador<::Relogio> Relogio{"Relogio"};
}  // namespace colaboradores
