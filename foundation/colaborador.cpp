/*
 * Keeps one process-wide list of the slots constructed so far and reports the empty ones, either
 * singly when used, by a log line and an exception, or together in a counted pass.
 */
#include "foundation/colaborador.h"

#include "foundation/untSalvarLogTxt.h"

namespace {

// The list is built on the first call, so a slot constructed during static initialisation can
// register whatever the order of the source files. Entries are never removed.
std::vector<const ColaboradorBase*>& registrados() {
  static std::vector<const ColaboradorBase*> todos;
  return todos;
}

}  // namespace

std::string TextoColaboradorNaoInstalado(const char* Nome) { return std::string("colaborador não instalado: ") + Nome; }

ColaboradorNaoInstalado::ColaboradorNaoInstalado(const char* Nome) : std::logic_error(TextoColaboradorNaoInstalado(Nome)) {}

ColaboradorBase::ColaboradorBase(const char* nome) : nome_(nome) { registrados().push_back(this); }

void ColaboradorBase::FalharVazio() const {
  SalvarLogUmaVez("Colaboradores", TextoColaboradorNaoInstalado(nome_));
  throw ColaboradorNaoInstalado(nome_);
}

const std::vector<const ColaboradorBase*>& ColaboradoresDoPrograma() { return registrados(); }

int RegistrarColaboradoresNaoInstalados() {
  int vazios = 0;
  for (const ColaboradorBase* colaborador : registrados()) {
    if (colaborador->Instalado()) continue;
    SalvarLogUmaVez("Colaboradores", TextoColaboradorNaoInstalado(colaborador->Nome()), true);
    ++vazios;
  }
  return vazios;
}
