// Zaltor, the station's main program.
#include <QApplication>

#include "inicializacao_estacao.h"
#include "ligacoes_login_configuracao.h"
#include "lista_scanners.h"
#include "prjZaltorQZ.h"
#include "rel_transfer_relatorio.h"
#include "untAtualizarZaltor.h"
#include "untInicializacao.h"
#include "untManutencaoDB.h"
#include "untRelTransfer.h"
#include "untZaltor.h"

int main(int argc, char** argv) {
  QApplication aplicacao(argc, argv);
  // Before the database first opens: the upkeep routines, and the network side through which
  // every station serves its own database to the scan clients of its network.
  gloGanchosInicializacao.PrepararServidorBanco = InstalarRotinasManutencaoDB;
  // The station configuration, status line, colours and the initialisation in the station's role.
  InstalarInicializacaoEstacao();
  // The operator login (tray click, second start) and the configuration dialog with its backup.
  InstalarLoginEConfiguracao();
  // The configuration dialog offers the scanners the station's scanner layer finds.
  InstalarListaScanners();
  // The update check of a server or stand-alone station at start-up (a client checks in its
  // initialisation, through the station routines).
  gloGanchosInicializacao.AtualizarZaltor = [] { AtualizarZaltorEstacao(""); };
  // The main form's report button opens the transfer report.
  gloAbrirRelatorioEnvios = AbrirRelTransfer;
  gloVisualizarRelTransfer = VisualizarRelTransfer;
  return ExecutarZaltor(aplicacao);
}
