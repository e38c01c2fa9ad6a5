// Zaltor, the station's main program.
#include <QApplication>

#include "app/instalar_zaltor.h"
#include "foundation/rotinas.h"
#include "foundation/segundo_plano.h"
#include "platform/os/session_bus.h"
#include "shell/prjZaltorQZ.h"
#include "workflow/finalizacao_assistente.h"

int main(int argc, char** argv) {
  // The first label drawn would otherwise try to launch a message bus where the user has none.
  os::useStandardSessionBus();
  QApplication aplicacao(argc, argv);
  // Every part connected before anything runs; a routine left empty is named in the log at
  // start-up and answers failure when called.
  InstalarZaltor(Rotinas());
  const int resultado = ExecutarZaltor(aplicacao);
  // What the start-up read ahead in the background ends before anything it uses is destroyed.
  EncerrarSegundoPlano();
  // The wizard's rules, history and texts (the operator's password among them) cleared at the end.
  FinalizarAssistente();
  return resultado;
}
