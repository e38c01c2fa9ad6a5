#pragma once
// The system's clock with a date and time chosen by a test (a package built at a known moment),
// installed in colaboradores::Relogio: waits and retries keep their real time. An invalid moment
// puts back whatever clock answered before the test's first moment.
#include <QDateTime>
#include <mutex>

#include "foundation/relogio.h"

class RelogioDataFixa final : public Relogio {
 public:
  Instante Agora() override { return sistema_.Agora(); }
  void Dormir(std::chrono::milliseconds Duracao) override { sistema_.Dormir(Duracao); }
  QDateTime DataHora() override {
    std::lock_guard lock(mutex_);
    return momento_;
  }
  void Definir(QDateTime Momento) {
    std::lock_guard lock(mutex_);
    momento_ = std::move(Momento);
  }

 private:
  RelogioSistema sistema_;
  std::mutex mutex_;
  QDateTime momento_;
};

inline void DefinirDataHoraTeste(const QDateTime& Momento) {
  static RelogioDataFixa teste;
  static Relogio* anterior = nullptr;
  static bool instalado = false;
  if (Momento.isValid()) {
    teste.Definir(Momento);
    if (!instalado) anterior = colaboradores::Relogio.Instalar(teste);
    instalado = true;
  } else if (instalado) {
    colaboradores::Relogio.Restaurar(anterior);
    instalado = false;
  }
}
