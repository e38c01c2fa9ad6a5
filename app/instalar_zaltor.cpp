#include "app/instalar_zaltor.h"

#include <QApplication>

#include "contract/untContratoVexa.h"
#include "database/manutencao_db.h"
#include "database/portas_servidor_db.h"
#include "foundation/colaborador.h"
#include "foundation/colaboradores_sistema.h"
#include "foundation/janelas.h"
#include "foundation/rotinas.h"
#include "foundation/ui/fundo_progresso.h"
#include "foundation/ui/instalar_janelas.h"
#include "foundation/ui/janela_dialogo.h"
#include "foundation/untDialog.h"
#include "platform/ui/progresso.h"
#include "shell/bandeja.h"
#include "shell/dispositivos_estacao.h"
#include "shell/grupos/instalar_grupos.h"
#include "shell/grupos/montar_grupo.h"
#include "shell/lista_scanners.h"
#include "shell/pool_timers.h"
#include "shell/rel_transfer_relatorio.h"
#include "shell/timers_estacao.h"
#include "shell/untRelTransfer.h"
#include "shell/untZaltor.h"
#include "shell/validar_tela.h"
#include "workflow/rotinas_assistente.h"

void InstalarZaltor(TabelaRotinas& Tabela) {
  // The program's collaborators outside it: the system's clock, the end of the process, the
  // service manager, the computer's name and the HTTPS client of the package posts (the message
  // dialog's window and the desktop's browser follow below).
  InstalarColaboradoresSistema();
  // The message dialog's window and the progress window's picture; the progress window, the
  // corner notice (with the browser its click opens) and the picture reader for the code without
  // widgets.
  InstalarJanelaDialogo();
  InstalarFundoProgresso();
  InstalarJanelas();
  // The database's network side, through which every station serves its own database to the scan
  // clients of its network on the network's ports, and its upkeep (before the database first opens).
  InstalarRedeDB();
  InstalarPortasServidorDB();
  InstalarManutencaoDB();
  // The station's devices.
  InstalarDispositivosEstacao();
  // The main form's kiosk layout, its tray icon (taken away when the scan server is lost for
  // good), and the station's timers.
  InstalarBandeja();
  InstalarTimersEstacao();
  // The wizard's group types, each built by its own module, and the screen validation.
  InstalarGruposAssistente();
  InstalarValidarTela(Tabela);
  // The configuration dialog offers the scanners the station's scanner layer finds.
  InstalarListaScanners();
  // The main form's report button opens the transfer report, which shows its preview.
  gloAbrirRelatorioEnvios = AbrirRelTransfer;
  gloVisualizarRelTransfer = VisualizarRelTransfer;
  // The wizard's contract action opens the contract form over the active window. However the
  // form was closed, the contract upload and the wizard's restart follow.
  InstalarContratoVexa();
  Tabela.PreencherContratoVexa = [](const DadosContrato& Dados) {
    ExecutarContratoVexa(QApplication::activeWindow(), Dados.TipoContrato, Dados.ArquivoContrato, Dados.Chave,
                         Dados.ConexaoOnline, Dados.DiretorioTemp);
    return true;
  };
}

std::vector<std::string> PartesNaoInstaladas(const TabelaRotinas& Tabela) {
  std::vector<std::string> vazias;
  for (const RotinaBase* rotina : Tabela.Todas())
    if (!rotina->Instalada()) vazias.emplace_back(rotina->Nome());
  if (!ServidorPerdidoDB().Instalada()) vazias.emplace_back("ServidorPerdidoDB");
  for (const std::string& tipo : TiposGrupoSemConstrutor()) vazias.push_back("gloConstrutoresGrupo[" + tipo + "]");
  if (!PoolTimersZaltor().AoDisparar) vazias.emplace_back("PoolTimersZaltor().AoDisparar");
  if (!FonteScannersInstalada()) vazias.emplace_back("DefinirFonteScanners");
  for (const RotinaBase* rotina : RotinasContrato().Todas())
    if (!rotina->Instalada()) vazias.push_back(std::string("RotinasContrato().") + rotina->Nome());
  if (!gloAbrirRelatorioEnvios) vazias.emplace_back("gloAbrirRelatorioEnvios");
  if (!gloVisualizarRelTransfer) vazias.emplace_back("gloVisualizarRelTransfer");
  if (!FundoProgressoDefinido()) vazias.emplace_back("DefinirFundoProgresso");
  for (const RotinaBase* rotina : Janelas().Todas())
    if (!rotina->Instalada()) vazias.push_back(std::string("Janelas().") + rotina->Nome());
  for (const ColaboradorBase* colaborador : ColaboradoresDoPrograma())
    if (!colaborador->Instalado()) vazias.push_back(std::string("colaboradores::") + colaborador->Nome());
  return vazias;
}
