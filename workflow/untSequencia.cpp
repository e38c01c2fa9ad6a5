/*
 * Starts the screen history over with fresh entries, the first one holding TelaInicial.
 */
#include "untSequencia.h"

void IniciarSequencia(int QuantidadeTelas, int TelaInicial) {
  gloSequencia.assign(static_cast<std::size_t>(QuantidadeTelas > 0 ? QuantidadeTelas : 0), TSequenciaZaltor{});
  gloTopo = 0;
  if (!gloSequencia.empty()) gloSequencia[0].Tela = TelaInicial;
}
