// Atualiza, the updater: installs the program or rules version the main program found and starts
// the program (or its watchdog service) again.
#include <QApplication>
#include <string>
#include <vector>

#include "database/manutencao_db.h"
#include "database/portas_servidor_db.h"
#include "foundation/colaboradores_sistema.h"
#include "foundation/rotinas.h"
#include "foundation/ui/fundo_progresso.h"
#include "foundation/ui/janela_dialogo.h"
#include "updater/untAtualiza.h"

int main(int argc, char** argv) {
  QApplication aplicacao(argc, argv);
  QApplication::setApplicationName("Atualiza");
  // The system's collaborators, the message dialog's window, and the database's network side (the
  // updater serves the downloaded archive to the clients meanwhile) on the network's ports, and its
  // upkeep.
  InstalarColaboradoresSistema();
  InstalarJanelaDialogo();
  InstalarFundoProgresso();
  InstalarRedeDB();
  InstalarPortasServidorDB();
  InstalarManutencaoDB();
  TfrmAtualiza frmAtualiza;
  std::vector<std::string> argumentos;
  for (int i = 1; i < argc; ++i) argumentos.emplace_back(argv[i]);
  ExecutarAtualizacao(&frmAtualiza, argumentos);
}
