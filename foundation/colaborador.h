#pragma once
// The program's collaborators: what it reaches through an interface because the real thing lies
// outside the program (the clock, the end of the process, the service manager, the web transport
// of the package posts, the operator's answers to the message dialog, the scanners, the webcam,
// the button box's port, the desktop's tray and browser) or in a part that cannot be linked
// everywhere (the database upkeep, which asks the operator).
//
// Each collaborator has one slot, declared beside its interface in namespace colaboradores and
// named after it (colaboradores::Relogio, colaboradores::Dialogo, ...). Nothing in a slot is built
// in: the program's wiring installs the real implementation of every slot before anything runs
// (app/instalar_zaltor.cpp; the updater's main for the few it uses), and the wiring test finds
// every slot filled. Tests install their fakes (tests/support) for as long as a test runs.
//
// A slot nobody filled is never silent: the station's start-up names it in the log
// ("colaborador não instalado: X"), its first use writes that line too, and every use throws
// ColaboradorNaoInstalado.
#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

class ColaboradorNaoInstalado : public std::logic_error {
 public:
  explicit ColaboradorNaoInstalado(const char* Nome);
};

// The log line of a slot nobody filled.
std::string TextoColaboradorNaoInstalado(const char* Nome);

class ColaboradorBase {
 public:
  // Registers the slot in ColaboradoresDoPrograma().
  explicit ColaboradorBase(const char* nome);
  virtual ~ColaboradorBase() = default;
  ColaboradorBase(const ColaboradorBase&) = delete;
  ColaboradorBase& operator=(const ColaboradorBase&) = delete;

  const char* Nome() const { return nome_; }
  virtual bool Instalado() const = 0;

 protected:
  // Logs the slot as not installed (once per run) and throws ColaboradorNaoInstalado.
  [[noreturn]] void FalharVazio() const;

 private:
  const char* nome_;
};

template <class Interface>
class Colaborador final : public ColaboradorBase {
 public:
  explicit Colaborador(const char* nome) : ColaboradorBase(nome) {}

  // Puts Implementacao in the slot (the caller keeps it alive while it is there) and answers what
  // was there before (nullptr when nothing was).
  Interface* Instalar(Interface& Implementacao) { return atual_.exchange(&Implementacao); }
  // Puts back what Instalar answered (nullptr empties the slot).
  void Restaurar(Interface* Anterior) { atual_.store(Anterior); }

  bool Instalado() const override { return atual_.load() != nullptr; }

  Interface& operator*() const {
    Interface* atual = atual_.load();
    if (atual == nullptr) FalharVazio();
    return *atual;
  }
  Interface* operator->() const { return &**this; }

 private:
  std::atomic<Interface*> atual_{nullptr};
};

// Every slot of the program, in the order they were made.
const std::vector<const ColaboradorBase*>& ColaboradoresDoPrograma();

// One log line for every empty slot; answers how many were empty.
int RegistrarColaboradoresNaoInstalados();
