#include "foundation/rotinas.h"

#include "foundation/untSalvarLogTxt.h"

std::string TextoRotinaNaoInstalada(const char* Nome) { return std::string("rotina não instalada: ") + Nome; }

void RegistrarRotinaNaoInstalada(const char* Nome, bool SempreRegistrar) {
  SalvarLogUmaVez("Rotinas", TextoRotinaNaoInstalada(Nome), SempreRegistrar);
}

std::vector<const RotinaBase*> TabelaRotinas::Todas() const {
  const std::vector<const RotinaBase*> todas{&AcaoValidarTela, &PreencherContratoVexa};
  return todas;
}

// Every field is a routine of the same size; a field missing from the list above fails here.
static_assert(sizeof(TabelaRotinas) == 2 * sizeof(Rotina<void()>));

TabelaRotinas& Rotinas() {
  static TabelaRotinas tabela;
  return tabela;
}

int RegistrarRotinasNaoInstaladas(const TabelaRotinas& Tabela) {
  int vazias = 0;
  for (const RotinaBase* rotina : Tabela.Todas()) {
    if (rotina->Instalada()) continue;
    RegistrarRotinaNaoInstalada(rotina->Nome(), true);
    ++vazias;
  }
  return vazias;
}
