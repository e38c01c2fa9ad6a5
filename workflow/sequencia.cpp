/*
 * Keeps the screen history as an array with a cursor: going back only lowers gloTopo, and the next
 * advance overwrites the entry above it.
 */
#include "workflow/sequencia.h"

void IniciarSequencia(int QuantidadeTelas, int TelaInicial) {
  gloSequencia.assign(static_cast<std::size_t>(QuantidadeTelas > 0 ? QuantidadeTelas : 0), TSequenciaZaltor{});
  gloTopo = 0;
  if (!gloSequencia.empty()) gloSequencia[0].Tela = TelaInicial;
}

void AvancarSequencia(int Tela) {
  ++gloTopo;
  if (gloTopo >= static_cast<int>(gloSequencia.size())) gloSequencia.resize(static_cast<std::size_t>(gloTopo) + 1);
  TSequenciaZaltor& entrada = gloSequencia[static_cast<std::size_t>(gloTopo)];
  entrada.Tela = Tela;
  // Drops choices left by an earlier visit.
  entrada.Grupos.clear();
}

void VoltarSequencia() {
  if (gloTopo > 0) --gloTopo;
}
