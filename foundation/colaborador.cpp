#include "foundation/colaborador.h"

#include <mutex>
#include <set>

#include "foundation/untSalvarLogTxt.h"

namespace {

std::vector<const ColaboradorBase*>& registrados() {
  static std::vector<const ColaboradorBase*> todos;
  return todos;
}

void registrarVazio(const char* Nome, bool SempreRegistrar) {
  static std::mutex mutex;
  static std::set<std::string> registrados;
  {
    std::lock_guard lock(mutex);
    if (!registrados.insert(Nome).second && !SempreRegistrar) return;
  }
  SalvarLog("Colaboradores", gloArquivoLog, TextoColaboradorNaoInstalado(Nome));
}

}  // namespace

std::string TextoColaboradorNaoInstalado(const char* Nome) { return std::string("colaborador não instalado: ") + Nome; }

ColaboradorNaoInstalado::ColaboradorNaoInstalado(const char* Nome) : std::logic_error(TextoColaboradorNaoInstalado(Nome)) {}

ColaboradorBase::ColaboradorBase(const char* nome) : nome_(nome) { registrados().push_back(this); }

void ColaboradorBase::FalharVazio() const {
  registrarVazio(nome_, false);
  throw ColaboradorNaoInstalado(nome_);
}

const std::vector<const ColaboradorBase*>& ColaboradoresDoPrograma() { return registrados(); }

int RegistrarColaboradoresNaoInstalados() {
  int vazios = 0;
  for (const ColaboradorBase* colaborador : registrados()) {
    if (colaborador->Instalado()) continue;
    registrarVazio(colaborador->Nome(), true);
    ++vazios;
  }
  return vazios;
}
