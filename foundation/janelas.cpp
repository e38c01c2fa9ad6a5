#include "foundation/janelas.h"

std::vector<const RotinaBase*> TabelaJanelas::Todas() const {
  return {&MostrarProgresso,
          &AtualizarProgresso,
          &FecharProgresso,
          &ExibirBarraProgresso,
          &PosicionarBarraProgresso,
          &AvancarBarraProgresso,
          &MostraPopUp,
          &TamanhoImagem,
          &ComoWidget};
}

// Every field is a routine of the same size; a field missing from the list above fails here.
static_assert(sizeof(TabelaJanelas) == 9 * sizeof(Rotina<void()>));

TabelaJanelas& Janelas() {
  static TabelaJanelas tabela;
  return tabela;
}
