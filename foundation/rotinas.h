#pragma once
// The routine table: the calls from a lower layer up to a higher one that cannot be included from
// below (the wizard engine asking the Qt side to validate a screen or to show the contract form).
// Every field carries a routine's name; the program fills the table once, in its install function
// (app/instalar_zaltor.h), before anything runs, and each module fills only its own fields (its
// Instalar... function takes the table).
// Tests fill the same table; a call inside one folder, or down to a lower layer, is a direct call
// and never passes through here.
//
// A field nobody filled is never silent: the start-up writes one log line for it
// ("rotina não instalada: X"), a call writes that line too (once per run and field) and answers
// failure: false, 0, an empty text, or false for a routine without an answer.
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

struct TAcao;
struct DadosContrato;

// The log line of a routine nobody installed.
std::string TextoRotinaNaoInstalada(const char* Nome);
// Writes that line to the log (once per name and run when SempreRegistrar is false).
void RegistrarRotinaNaoInstalada(const char* Nome, bool SempreRegistrar = false);

class RotinaBase {
 public:
  explicit RotinaBase(const char* nome) : nome_(nome) {}
  virtual ~RotinaBase() = default;
  const char* Nome() const { return nome_; }
  virtual bool Instalada() const = 0;

 protected:
  RotinaBase(const RotinaBase&) = default;
  RotinaBase& operator=(const RotinaBase&) = default;

 private:
  const char* nome_;
};

template <class Assinatura>
class Rotina;

template <class R, class... A>
class Rotina<R(A...)> final : public RotinaBase {
 public:
  // What a call answers: the routine's own answer, or whether it ran for a routine without one.
  using Resposta = std::conditional_t<std::is_void_v<R>, bool, R>;

  explicit Rotina(const char* nome) : RotinaBase(nome) {}
  Rotina(const Rotina&) = default;
  Rotina& operator=(const Rotina&) = default;

  Rotina& operator=(std::function<R(A...)> corpo) {
    corpo_ = std::move(corpo);
    return *this;
  }
  Rotina& operator=(std::nullptr_t) {
    corpo_ = nullptr;
    return *this;
  }

  bool Instalada() const override { return static_cast<bool>(corpo_); }

  Resposta operator()(A... args) const {
    if (!corpo_) {
      RegistrarRotinaNaoInstalada(Nome());
      return Resposta{};
    }
    if constexpr (std::is_void_v<R>) {
      corpo_(std::forward<A>(args)...);
      return true;
    } else {
      return corpo_(std::forward<A>(args)...);
    }
  }

 private:
  std::function<R(A...)> corpo_;
};

struct TabelaRotinas {
  // --- Wizard ---
  // Validates the screen's entries and writes them to the package (moving on when complete).
  Rotina<bool(const TAcao& Acao)> AcaoValidarTela{"AcaoValidarTela"};
  // Creates the contract form with these values, shows it modally and frees it; answers whether
  // the form was shown (whatever the operator did in it: the contract upload and the restart
  // follow either way).
  Rotina<bool(const DadosContrato& Dados)> PreencherContratoVexa{"PreencherContratoVexa"};

  // Every field, for the start-up check and for tests.
  std::vector<const RotinaBase*> Todas() const;
};

// The program's table.
TabelaRotinas& Rotinas();

// One log line for every empty field; answers how many were empty.
int RegistrarRotinasNaoInstaladas(const TabelaRotinas& Tabela = Rotinas());
