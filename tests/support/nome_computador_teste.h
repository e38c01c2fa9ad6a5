#pragma once
// The computer's name chosen by a test (a second station in a test process), installed in
// colaboradores::Computador. An empty name puts back whatever answered before the test's first
// name (the system's computer).
#include <mutex>
#include <string>

#include "foundation/untFuncoesWindows.h"

class ComputadorTeste final : public Computador {
 public:
  std::string Nome() override {
    std::lock_guard lock(mutex_);
    return nome_;
  }
  void Definir(std::string Nome) {
    std::lock_guard lock(mutex_);
    nome_ = std::move(Nome);
  }

 private:
  std::mutex mutex_;
  std::string nome_;
};

inline void DefinirNomeComputador(const std::string& Nome) {
  static ComputadorTeste teste;
  static Computador* anterior = nullptr;
  static bool instalado = false;
  if (!Nome.empty()) {
    teste.Definir(Nome);
    if (!instalado) anterior = colaboradores::Computador.Instalar(teste);
    instalado = true;
  } else if (instalado) {
    colaboradores::Computador.Restaurar(anterior);
    instalado = false;
  }
}
