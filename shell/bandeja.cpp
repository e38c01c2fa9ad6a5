/*
 * Ties the main form to the tray icon: it shows and hides the form, keeps it reachable on desktops
 * without a tray, and cleans up when it is hidden or closed. LigacoesFormularioPrograma hands
 * FormHide and FormClose to the form as its handlers. Hiding ends the operator's login and deletes
 * this computer's working rows; closing also removes the timers, closes the database and ends the
 * program.
 */
#include "shell/bandeja.h"

#include <QAction>
#include <QApplication>
#include <QPixmap>

#include "database/manutencao_db.h"
#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/untCriptografia.h"
#include "foundation/untDialog.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/untProcessos.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/ui/icone_bandeja.h"
#include "shell/finalizar_zaltor.h"
#include "shell/globais.h"
#include "shell/pool_timers.h"
#include "shell/servidor_ftp.h"
#include "shell/untZaltor.h"
#include "workflow/operador.h"

namespace {

const char* const kOperacao = "Bandeja";
// Set at the first failure to show the icon, so that the log gets the notice once per run.
bool gAvisoSemBandeja = false;

// The result in r is dropped on purpose: a failed clean-up statement must not stop the steps after
// it.
void alterarIgnorando(const std::string& sql) {
  std::string r;
  AlterarDB(frmZaltorQZ, 3, gloNomeDB, gloArquivoLog, ChaveDados, sql, r);
}

// Tries the form's icon, then the application's, and last draws a plain 16 by 16 square, so the
// tray gets an icon even when none is set.
QIcon iconePrograma() {
  QIcon icone = frmZaltorQZ != nullptr ? frmZaltorQZ->windowIcon() : QIcon();
  if (icone.isNull()) icone = QApplication::windowIcon();
  if (icone.isNull()) {
    QPixmap quadro(16, 16);
    quadro.fill(QColor(0, 90, 160));
    icone = QIcon(quadro);
  }
  return icone;
}

ui::TIconeBandeja* icone() { return frmZaltorQZ != nullptr ? frmZaltorQZ->TrayIcon : nullptr; }

}  // namespace

bool VivendoNaBandeja() {
  const ui::TIconeBandeja* i = icone();
  return i != nullptr && i->Ativo();
}

void AtivarIconeBandeja() {
  ui::TIconeBandeja* i = icone();
  if (i == nullptr) return;
  if (i->Ativar(iconePrograma(), QStringLiteral("Zaltor QZ"))) return;
  // No tray on this desktop: the form stays on the task bar between logins.
  if (!gAvisoSemBandeja) {
    gAvisoSemBandeja = true;
    SalvarLog(kOperacao, gloArquivoLog,
              "Área de notificação indisponível: a janela principal fica na barra de tarefas entre os logins.");
  }
  // The form exists here, because icone() returns null without it. A form already on screen is
  // left as it is.
  if (!frmZaltorQZ->isVisible()) frmZaltorQZ->showMinimized();
}

void DesligarIconeBandeja() {
  if (ui::TIconeBandeja* i = icone()) i->Desativar();
}

// Only the minimised flag is cleared, so a form that was maximised before comes back maximised.
void MostrarFormularioPrincipal() {
  if (frmZaltorQZ == nullptr) return;
  // show() alone leaves a minimised window minimised.
  if (frmZaltorQZ->isMinimized()) frmZaltorQZ->setWindowState(frmZaltorQZ->windowState() & ~Qt::WindowMinimized);
  frmZaltorQZ->show();
  frmZaltorQZ->raise();
  frmZaltorQZ->activateWindow();
}

void OcultarFormularioPrincipal() {
  if (frmZaltorQZ == nullptr) return;
  frmZaltorQZ->hide();
  // Without a tray the hidden program could not be reached again: it waits minimised instead.
  if (!VivendoNaBandeja() && !frmZaltorQZ->isVisible()) frmZaltorQZ->showMinimized();
}

// This only hides the form; the program itself is ended through Sair1Click.
void btnSairClick() { OcultarFormularioPrincipal(); }

void HabilitarSair(bool Habilitado) {
  if (frmZaltorQZ != nullptr && frmZaltorQZ->Sair1 != nullptr) frmZaltorQZ->Sair1->setEnabled(Habilitado);
}

void FormHide() {
  gloLogado = false;
  ReconectarServidorDB();
  const std::string computador = TextoSQL(NomeComputadorOuVazio());
  // Rows with res_id of 0 or less survive a hide; FormClose deletes them too.
  alterarIgnorando("DELETE FROM tab_reserva WHERE res_id > 0 AND res_computador = " + computador);
  alterarIgnorando("DELETE FROM tab_documentos_digitalizados WHERE dod_owner = " + computador);
}

void FormClose() {
  // The timers go first, before the database is closed further down.
  PoolTimersZaltor().RemoverTodos();
  const bool servidor = gloDBEngine && gloDBEngine->isServer();
  // The server clears both tables for all stations, while any other station deletes only the rows
  // under its own computer name.
  if (servidor) {
    alterarIgnorando("DELETE FROM tab_reserva");
    alterarIgnorando("DELETE FROM tab_documentos_digitalizados");
    if (gloModoFTP && ServidorFTPAtivo()) PararServidorFTP();
  } else {
    ReconectarServidorDB();
    const std::string computador = TextoSQL(NomeComputadorOuVazio());
    alterarIgnorando("DELETE FROM tab_reserva WHERE res_computador = " + computador);
    alterarIgnorando("DELETE FROM tab_documentos_digitalizados WHERE dod_owner = " + computador);
  }
  // Closing the database closes every session of this process, remote ones included.
  std::string r;
  InicializaDB(frmZaltorQZ, true, 1, r);
  DesligarIconeBandeja();
  SalvarLog(kOperacao, gloArquivoLog, kTextoZaltorFinalizado);
  FinalizarZaltor();
}

// Only the server station is asked, and any answer but "mrYes" keeps the program running.
void Sair1Click() {
  if (gloEstacaoServidor) {
    std::string resposta;
    MostraDialogo(frmZaltorQZ, kCaptionAtencao,
                  "Caso exista alguma reserva ou digitalização, a mesma será finalizada.\r\n\r\nDeseja prosseguir?",
                  {bdSim, bdNao}, idInformacao, resposta);
    if (resposta != "mrYes") return;
  }
  // The clean-up is left to the form's close handler, FormClose.
  if (frmZaltorQZ != nullptr) frmZaltorQZ->close();
}

LigacoesFormulario LigacoesFormularioPrograma() {
  LigacoesFormulario ligacoes;
  ligacoes.AoFechar = FormClose;
  ligacoes.AoOcultar = FormHide;
  return ligacoes;
}

// Stores the function in the database layer's hook without calling it; the icon is taken down when
// that hook runs.
void InstalarBandeja() { ServidorPerdidoDB() = DesligarIconeBandeja; }
