/*
 * Fills five system slots with their real implementations in one call.
 */
#include "foundation/colaboradores_sistema.h"

#include "foundation/relogio.h"
#include "foundation/transporte_web.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/untProcessos.h"
#include "foundation/untServiceManeger.h"

void InstalarColaboradoresSistema() {
  // A slot keeps only a pointer, so these objects are static to outlive the function. A second
  // call installs the same objects again.
  static RelogioSistema relogio;
  static os::ImmediateProcessEnd fim;
  static os::SystemdUserServiceManager servicos;
  static ComputadorSistema computador;
  static TransporteWebSistema transporteWeb;
  colaboradores::Relogio.Instalar(relogio);
  colaboradores::FimProcesso.Instalar(fim);
  colaboradores::GerenciadorServicos.Instalar(servicos);
  colaboradores::Computador.Instalar(computador);
  colaboradores::TransporteWeb.Instalar(transporteWeb);
}
