/*
 * Asks the service manager to stop the service, then polls its state until it is stopped, gone or
 * out of time.
 */
#include "foundation/parada_servico.h"

#include <chrono>

#include "foundation/untServiceManeger.h"
#include "platform/os/service_manager.h"

bool ParadaServico(std::uint8_t VersaoWindows, int EsperaSegundos) {
  using namespace std::chrono_literals;
  if (VersaoWindows != 4 && VersaoWindows < 6) return true;
  if (EstadoServico("", kNomeServico) < 0) return true;
  auto& gerenciador = *colaboradores::GerenciadorServicos;
  gerenciador.stop(kNomeServico);
  gerenciador.pause(1000ms);
  // The limit is tested after the look, so even a limit of 0 gets one look; 60 means 60 looks and
  // 60 pauses.
  for (int segundos = 1;; ++segundos) {
    const int estado = EstadoServico("", kNomeServico);
    if (estado == 1 || estado < 0) return true;  // stopped, or removed meanwhile
    if (segundos >= EsperaSegundos) return false;
    gerenciador.pause(1000ms);
  }
}
