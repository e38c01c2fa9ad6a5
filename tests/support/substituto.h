#pragma once
// Puts a test's implementation in one of the program's collaborator slots (foundation/colaborador.h)
// for as long as the object lives, then puts back what was there.
#include <type_traits>

#include "foundation/colaborador.h"

template <class Interface>
class Substituto {
 public:
  Substituto(Colaborador<Interface>& Slot, std::type_identity_t<Interface>& Implementacao)
      : slot_(Slot), anterior_(Slot.Instalar(Implementacao)) {}
  ~Substituto() { slot_.Restaurar(anterior_); }
  Substituto(const Substituto&) = delete;
  Substituto& operator=(const Substituto&) = delete;

 private:
  Colaborador<Interface>& slot_;
  Interface* anterior_;
};
