#include "shell/prjZaltorQZ.h"

#include <unistd.h>

#include <QApplication>
#include <csignal>

#include "shell/bandeja.h"
#include "shell/instancia_unica.h"
#include "shell/traducoes_qt.h"
#include "shell/untZaltor.h"

namespace {
extern "C" void terminarJa(int) { ::_exit(0); }
}  // namespace

void EncerrarComASessao() {
  struct sigaction acao {};
  acao.sa_handler = terminarJa;
  sigemptyset(&acao.sa_mask);
  ::sigaction(SIGTERM, &acao, nullptr);
}

int ExecutarZaltor(QApplication& Aplicacao, InstanciaUnica* Instancia, const OpcoesInicializacao& Opcoes) {
  EncerrarComASessao();
  InstanciaUnica propria;
  InstanciaUnica& instancia = Instancia != nullptr ? *Instancia : propria;
  if (!instancia.Iniciar()) return 0;

  Aplicacao.setApplicationName(QStringLiteral("Zaltor QZ"));
  CarregarTraducoesQt(Aplicacao);
  // The program lives hidden between logins; only its own exit paths end it.
  Aplicacao.setQuitOnLastWindowClosed(false);

  // Closing the main form ends the program in order; hiding it logs the operator out.
  frmZaltorQZ = new TfrmZaltorQZ(nullptr, {}, LigacoesFormularioPrograma());
  QObject::connect(&instancia, &InstanciaUnica::AtivacaoSolicitada, frmZaltorQZ, &TfrmZaltorQZ::AtivacaoSolicitada);
  FormCreate(frmZaltorQZ, Opcoes);
  const int codigo = Aplicacao.exec();
  delete frmZaltorQZ;
  return codigo;
}
