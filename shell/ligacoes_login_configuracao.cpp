#include "shell/ligacoes_login_configuracao.h"

#include "foundation/rotinas.h"
#include "shell/autenticacao.h"
#include "shell/botoes_assistente.h"
#include "shell/globais.h"
#include "shell/untAtualizarZaltor.h"
#include "shell/untConfig.h"
#include "shell/untZaltor.h"
#include "workflow/untZaltorFuncoes.h"

void InstalarLoginEConfiguracao(TabelaRotinas& r) {
  r.ConfigurarSistema = [] {
    std::string resultado;
    ConfigurarSistema(frmZaltorQZ, resultado);
    return resultado;
  };
  r.TrayIconClick = CliqueEsquerdoBandeja;
  // The update check: at start-up on a server or stand-alone station (empty server field), in the
  // initialisation of a client.
  r.AtualizarZaltor = [](const std::string& CampoServidor) { AtualizarZaltorEstacao(CampoServidor); };
  // The wizard: the first screen after each load of the rules and the configuration button.
  r.MostrarPrimeiraTela = MostrarPrimeiraTela;
  r.btnConfigurarSistemaClick = btnConfigurarSistemaClick;
}
