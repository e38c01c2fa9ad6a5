#pragma once
// A clock for tests: time stands still until a pause moves it on, so a pause takes no real time;
// the date and time stand at DataHoraFixa. Installed for as long as the object lives.
#include <atomic>
#include <chrono>

#include "foundation/relogio.h"
#include "tests/support/substituto.h"

class RelogioFalso final : public Relogio {
 public:
  explicit RelogioFalso(QDateTime DataHoraFixa = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)))
      : dataHora_(std::move(DataHoraFixa)) {}
  RelogioFalso(const RelogioFalso&) = delete;
  RelogioFalso& operator=(const RelogioFalso&) = delete;

  Instante Agora() override { return Instante(std::chrono::milliseconds(agoraMs_.load())); }
  void Dormir(std::chrono::milliseconds Duracao) override {
    agoraMs_ += Duracao.count();
    ++pausas_;
  }
  QDateTime DataHora() override { return dataHora_; }
  void Avancar(std::chrono::milliseconds Duracao) { agoraMs_ += Duracao.count(); }
  int Pausas() const { return pausas_; }

 private:
  std::atomic<long long> agoraMs_{1'000'000};
  std::atomic<int> pausas_{0};
  const QDateTime dataHora_;
  Substituto<Relogio> instalado_{colaboradores::Relogio, *this};
};
