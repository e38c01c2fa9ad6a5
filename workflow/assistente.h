#pragma once
// Flags the main form and the wizard share while the operator walks through the screens.
#include <string>

inline bool gloPermiteAvancar = false;      // the shown screen lets the operator go forward
inline bool gloIndexacaoMassa = false;      // mass-indexing mode: walking through the waiting packages
inline std::string gloStatusIndexacao;      // status line kept when the mass-indexing mode starts
inline int gloRecuoStatus = 1;              // how many history entries back the status line looks (1 or 2)
inline bool gloReaplicandoSelecao = false;  // the layout pass is firing the groups' click handlers again
inline std::string gloBotaoAcionado;        // "btnAvancar" or "btnVoltar": the last of the two pressed
