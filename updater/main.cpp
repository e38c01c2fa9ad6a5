// Atualiza, the updater: installs the program or rules version the main program found and starts
// the program (or its watchdog service) again.
#include <QApplication>
#include <string>
#include <vector>

#include "updater/untAtualiza.h"

int main(int argc, char** argv) {
  QApplication aplicacao(argc, argv);
  QApplication::setApplicationName("Atualiza");
  TfrmAtualiza frmAtualiza;
  std::vector<std::string> argumentos;
  for (int i = 1; i < argc; ++i) argumentos.emplace_back(argv[i]);
  ExecutarAtualizacao(&frmAtualiza, argumentos);
}
