/*
 * Empties the wizard's shared state once at the end of the run; a flag turns later calls into
 * no-ops.
 */
#include "workflow/finalizacao_assistente.h"

#include "workflow/acoes_assistente.h"
#include "workflow/assistente.h"
#include "workflow/atendimento.h"
#include "workflow/operador.h"
#include "workflow/sequencia.h"
#include "workflow/telas.h"

namespace {
bool gFinalizado = false;

// Empties a text and gives its memory back.
void limpar(std::string& texto) {
  // The length is unchanged, so the zeros go over the old characters in place; the swap then
  // releases the buffer, which clear() would keep.
  texto.assign(texto.size(), '\0');
  std::string().swap(texto);
}
}  // namespace

void FinalizarAssistente() {
  if (gFinalizado) return;
  gFinalizado = true;
  std::vector<TTela>().swap(gloTelas);
  std::vector<TSequenciaZaltor>().swap(gloSequencia);
  gloTopo = 0;
  for (std::string* t : {&gloUsuario, &gloSenha, &gloCodigoUsuario, &gloCodigoPDV, &gloNomePDV, &gloTipoPessoa,
                         &gloTipoOperacao, &gloTipoCanal, &gloLabelCompAcesso, &gloLabelCompAcesso2,
                         &gloArquivoContrato, &gloVersaoRegra, &gloStatusIndexacao, &gloBotaoAcionado})
    limpar(*t);
  gloLogado = false;
}
