/*
 * Walks the visited screens up to the current one and hands each chosen, visible option to a
 * callback, which the extension lookup uses too.
 */
#include "workflow/documento_historico.h"

#include "workflow/sequencia.h"
#include "workflow/telas.h"

void ParaCadaOpcaoEscolhida(const std::function<void(const TTela&, const TGrupo&, const TOpcao&)>& Acao) {
  // gloTopo is included; later history entries are ignored.
  for (int e = 0; e <= gloTopo && e < static_cast<int>(gloSequencia.size()); ++e) {
    // A screen that is not found is skipped.
    const int t = LocalizarTela(gloSequencia[static_cast<std::size_t>(e)].Tela);
    if (t < 0) continue;
    const TTela& tela = gloTelas[static_cast<std::size_t>(t)];
    for (const TGrupo& grupo : tela.Grupos)
      for (const TOpcao& opcao : grupo.Opcoes)
        if (opcao.Selecionada && opcao.Visivel) Acao(tela, grupo, opcao);
  }
}

std::string ExtensaoDocumentoHistorico(int Codigo) {
  std::string extensao;
  ParaCadaOpcaoEscolhida([&](const TTela&, const TGrupo&, const TOpcao& opcao) {
    for (const TDocumento& d : opcao.Documentos)
      if (d.Codigo == Codigo) extensao = d.Pro.Extensao;
  });
  return extensao;
}
