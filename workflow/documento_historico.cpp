#include "workflow/documento_historico.h"

#include "workflow/sequencia.h"
#include "workflow/telas.h"

std::string ExtensaoDocumentoHistorico(int Codigo) {
  std::string extensao;
  for (int e = 0; e <= gloTopo && e < static_cast<int>(gloSequencia.size()); ++e) {
    const int t = LocalizarTela(gloSequencia[static_cast<std::size_t>(e)].Tela);
    if (t < 0) continue;
    for (const TGrupo& grupo : gloTelas[static_cast<std::size_t>(t)].Grupos)
      for (const TOpcao& opcao : grupo.Opcoes) {
        if (!opcao.Selecionada || !opcao.Visivel) continue;
        for (const TDocumento& d : opcao.Documentos)
          if (d.Codigo == Codigo) extensao = d.Pro.Extensao;
      }
  }
  return extensao;
}
