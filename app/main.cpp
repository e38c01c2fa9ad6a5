// Zaltor, the station's main program.
#include <QApplication>

#include "contract/untContratoVexa.h"
#include "database/manutencao_db.h"
#include "foundation/rotinas.h"
#include "foundation/ui/fundo_progresso.h"
#include "foundation/ui/janela_dialogo.h"
#include "shell/grupo_classificador.h"
#include "shell/grupo_foto.h"
#include "shell/digitalizacao_massa.h"
#include "shell/grupos_digitalizacao.h"
#include "shell/inicializacao_estacao.h"
#include "shell/ligacoes_indexador.h"
#include "shell/ligacoes_login_configuracao.h"
#include "shell/ligacoes_verificacao.h"
#include "shell/lista_scanners.h"
#include "shell/bandeja.h"
#include "shell/prjZaltorQZ.h"
#include "shell/timers_estacao.h"
#include "shell/rel_transfer_relatorio.h"
#include "shell/reserva_scanner.h"
#include "shell/untRelTransfer.h"
#include "shell/indexacao_massa_tela.h"
#include "shell/untZaltor.h"
#include "workflow/finalizacao_assistente.h"
#include "workflow/indexacao_massa.h"
#include "workflow/threads_envio.h"
#include "workflow/rotinas_assistente.h"

int main(int argc, char** argv) {
  QApplication aplicacao(argc, argv);
  // The message dialog's window.
  InstalarJanelaDialogo();
  InstalarFundoProgresso();
  // The one place where the program's parts are connected; each part fills its own routines.
  // A routine left empty here is named in the log at start-up and answers failure when called.
  TabelaRotinas& rotinas = Rotinas();
  // The upkeep routines of the database layer and the network side through which every station
  // serves its own database to the scan clients of its network (before the database first opens).
  InstalarRotinasManutencaoDB(rotinas);
  // The station configuration, status line, colours and the initialisation in the station's role.
  InstalarInicializacaoEstacao(rotinas);
  // The operator login (tray click, second start) and the configuration dialog with its backup.
  InstalarLoginEConfiguracao(rotinas);
  // The resend of stored packages and the send workers (packages and contracts).
  InstalarRotinasEnvio(rotinas);
  // The main form's kiosk layout, its tray icon, hide and close paths, and the station's timers.
  InstalarRotinasFormularioPrincipal(rotinas);
  // The index-data screen and the screen validation.
  InstalarGrupoIndexador(rotinas);
  // The index-data screen's access list, verify button and point-of-sale look-up, and the
  // marketing group's chosen action.
  InstalarRotinasVerificacao(rotinas);
  // The wizard's document-list and page-scanning groups.
  InstalarGruposDigitalizacao(rotinas);
  InstalarBandeja(rotinas);
  InstalarTimersEstacao();
  // The member writer of mass packages, used by the mass scan and the mass indexing.
  InstalarIndexacaoMassa(rotinas);
  // The mass-indexing screen and the mass-indexing steps of Avançar and Voltar.
  InstalarTelaIndexacaoMassa(rotinas);
  // The configuration dialog offers the scanners the station's scanner layer finds.
  InstalarListaScanners();
  // The scan server's reservations (the client's view, timer items 2 and 3) and the mass-scan
  // screen.
  InstalarServidorScanner(rotinas);
  InstalarDigitalizacaoMassa();
  // The wizard's groups of the end of a capture: the customer's photo and the page organisation
  // with the closing screen.
  InstalarGrupoFoto();
  InstalarGrupoClassificador();
  // The main form's report button opens the transfer report.
  gloAbrirRelatorioEnvios = AbrirRelTransfer;
  gloVisualizarRelTransfer = VisualizarRelTransfer;
  // The wizard's contract action opens the contract form over the active window.
  InstalarContratoVexa();
  rotinas.PreencherContratoVexa = [](const DadosContrato& Dados) {
    return ExecutarContratoVexa(QApplication::activeWindow(), Dados.TipoContrato, Dados.ArquivoContrato, Dados.Chave,
                                Dados.ConexaoOnline, Dados.DiretorioTemp) == kMrOk;
  };
  const int resultado = ExecutarZaltor(aplicacao);
  // The wizard's rules, history and texts (the operator's password among them) cleared at the end.
  FinalizarAssistente();
  return resultado;
}
