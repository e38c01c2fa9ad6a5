// Zaltor, the station's main program.
#include <QApplication>

#include "prjZaltorQZ.h"
#include "untManutencaoDB.h"

int main(int argc, char** argv) {
  QApplication aplicacao(argc, argv);
  // Before the database first opens: the upkeep routines, and the network side through which
  // every station serves its own database to the scan clients of its network.
  gloGanchosInicializacao.PrepararServidorBanco = InstalarRotinasManutencaoDB;
  return ExecutarZaltor(aplicacao);
}
