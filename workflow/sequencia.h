#pragma once
// The wizard's history of visited screens: one entry per screen of the loaded rules, the current
// entry gloTopo, and in each entry the options chosen in each group of that screen. The
// initialisation sets it up after every load of the rules; the wizard moves along it.
#include <vector>

// The choice in one group of a visit: one slot per option of the group, each holding the index of
// a chosen option in TGrupo::Opcoes or -1 for a free slot.
struct TGrupoSeq {
  std::vector<int> Opcoes;
};

// One visited screen: its code (found in gloTelas with LocalizarTela) and the choice in each of
// its groups, in the order of TTela::Grupos.
struct TSequenciaZaltor {
  int Tela = 0;
  std::vector<TGrupoSeq> Grupos;
};

inline std::vector<TSequenciaZaltor> gloSequencia;
inline int gloTopo = 0;  // index of the current entry; 0 is the first screen

// Gives the history one empty entry per loaded screen and puts the first screen on entry 0.
void IniciarSequencia(int QuantidadeTelas, int TelaInicial);

// The push of a forward move: gloTopo goes one entry up and that entry gets the screen code and
// an empty choice. When the path has already used every entry the history grows by one, so a
// path may visit more screens than the rules have.
void AvancarSequencia(int Tela);

// The pop of a back move: gloTopo goes one entry down, never below 0.
void VoltarSequencia();
