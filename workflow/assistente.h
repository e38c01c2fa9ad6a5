#pragma once
// Flags the main form and the wizard share while the operator walks through the screens.
#include <string>

// The wizard flags; a test resets them with "globaisAssistente = {};".
struct GlobaisAssistente {
  bool gloPermiteAvancar = false;      // the shown screen lets the operator go forward
  bool gloIndexacaoMassa = false;      // mass-indexing mode: walking through the waiting packages
  std::string gloStatusIndexacao;      // status line kept when the mass-indexing mode starts
  int gloRecuoStatus = 1;              // how many history entries back the status line looks (1 or 2)
  bool gloReaplicandoSelecao = false;  // the layout pass is firing the groups' click handlers again
  std::string gloBotaoAcionado;        // "btnAvancar" or "btnVoltar": the last of the two pressed
};
inline GlobaisAssistente globaisAssistente;
// The names the code uses: each one the member of that name.
[[maybe_unused]] static auto& [gloPermiteAvancar, gloIndexacaoMassa, gloStatusIndexacao, gloRecuoStatus,
                               gloReaplicandoSelecao, gloBotaoAcionado] = globaisAssistente;
