// Zaltor, the station's main program.
#include <QApplication>

#include "engine_server.h"
#include "globais.h"
#include "prjZaltorQZ.h"
#include "untSalvarLogTxt.h"

int main(int argc, char** argv) {
  QApplication aplicacao(argc, argv);
  // Every station serves its own database to the scan clients of its network.
  gloGanchosInicializacao.PrepararServidorBanco = [] {
    engine::server::ServerOptions opcoes;
    opcoes.log = [](const std::string& texto) { SalvarLog("ServidorDB", gloArquivoLog, texto); };
    engine::server::install(opcoes);
  };
  return ExecutarZaltor(aplicacao);
}
