/*
 * Keeps the main form's status line, connection panel and background colours in step with the
 * program's global state. The connection panel's text colour doubles as the memory of the probe:
 * once it is green, neither TestarConexaoWEB nor AnteciparTesteConexaoWEB contacts the service
 * again. The status line comes from TextoStatusPapel on the first screen and from the recorded
 * choices of an earlier sequence entry on later ones.
 */
#include "shell/status_estacao.h"

#include <QColor>
#include <QPalette>
#include <QScrollArea>
#include <QWidget>
#include <string>

#include "foundation/untConsultarWEB.h"
#include "platform/ui/panel.h"
#include "workflow/configuracao_estacao.h"
#include "shell/globais.h"
#include "shell/untZaltor.h"
#include "workflow/assistente.h"
#include "shell/botoes_assistente.h"
#include "shell/controles_codigo.h"
#include "workflow/estado_conexao.h"
#include "workflow/sequencia.h"
#include "workflow/telas.h"

namespace {

const QColor kVerde(0, 128, 0);   // clGreen
const QColor kMarrom(128, 0, 0);  // clMaroon

// Both palette roles are set because some widgets paint their background from Base rather than
// Window; a plain child widget shows its colour only with autoFillBackground on.
void pintarFundo(QWidget* w, const QColor& cor) {
  if (!w) return;
  QPalette p = w->palette();
  p.setColor(QPalette::Window, cor);
  p.setColor(QPalette::Base, cor);
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

void escreverStatus(const std::string& texto) {
  if (frmZaltorQZ && frmZaltorQZ->pnlInformacoesAdd)
    frmZaltorQZ->pnlInformacoesAdd->setText(QString::fromStdString(texto));
}

void painelConexao(const char* texto, const QColor& cor) {
  if (!frmZaltorQZ || !frmZaltorQZ->pnlStatusConexao) return;
  ui::TPainel* painel = frmZaltorQZ->pnlStatusConexao;
  painel->setText(QString::fromUtf8(texto));
  QPalette p = painel->palette();
  p.setColor(QPalette::WindowText, cor);
  painel->setPalette(p);
}

// Reads the state back from the panel itself, so giving its text another colour elsewhere would
// start the probing again.
bool conexaoJaConfirmada() {
  return frmZaltorQZ && frmZaltorQZ->pnlStatusConexao &&
         frmZaltorQZ->pnlStatusConexao->palette().color(QPalette::WindowText) == kVerde;
}

// The status of a screen past the first: what was chosen in the first group of the entry the
// status looks back to, or the screen's title when that group has no options.
void statusDaSelecao() {
  // With gloTopo 3 and gloRecuoStatus 1 this is entry 2; with 2 it is entry 1. An index outside
  // the sequence leaves the line as it was.
  const int indice = gloTopo - gloRecuoStatus;
  if (indice < 0 || indice >= static_cast<int>(gloSequencia.size())) return;
  const TSequenciaZaltor& entrada = gloSequencia[static_cast<std::size_t>(indice)];
  const int t = LocalizarTela(entrada.Tela);
  if (t < 0) return;
  const TTela& tela = gloTelas[static_cast<std::size_t>(t)];
  if (entrada.Grupos.empty() || entrada.Grupos[0].Opcoes.empty() || tela.Grupos.empty()) {
    escreverStatus("  " + tela.Titulo);
    return;
  }
  const TGrupo& grupo = tela.Grupos[0];
  // Each valid slot overwrites the line, so of several chosen options the last one stays: slots 0
  // and 2 end with the title of option 2. Slots the group does not have are passed over.
  for (int slot : entrada.Grupos[0].Opcoes) {
    if (slot < 0 || slot >= static_cast<int>(grupo.Opcoes.size())) continue;
    escreverStatus("  " + grupo.Titulo + " - " + grupo.Opcoes[static_cast<std::size_t>(slot)].Titulo);
  }
}

}  // namespace

// The server role is tested first and wins over stand-alone; the FTP mode counts only for a
// server.
std::string TextoStatusPapel() {
  if (gloEstacaoServidor) {
    if (gloModoFTP) return "  Servidor de digitalização utilizando o modo FTP.";
    return "  Servidor de digitalização utilizando o escaner " + gloScanner;
  }
  if (gloEstacaoIsolada) return "  Stand-alone utilizando o escaner " + gloScanner;
  return "  Cliente conectado ao servidor \"" + gloServidorDB + "\"";
}

void TestarConexaoWEB() {
  if (conexaoJaConfirmada()) return;
  if (SondarConexaoWEB()) {
    gloConexaoOnline = true;
    painelConexao("  Conexão OK.", kVerde);
    // A good connection alone does not switch this on: it takes the value of the parameter.
    // FormResize compares it before and after the call to decide whether to initialise again.
    gloInspecaoOnline = gloParInspecaoOnline;
  } else {
    gloConexaoOnline = false;
    painelConexao("  Conexão Pendente.", kMarrom);
    gloInspecaoOnline = false;
  }
}

void AnteciparTesteConexaoWEB() {
  if (conexaoJaConfirmada()) return;
  const SondagemWEB sondagem = SondagemConexaoWEB();
  AnteciparConsultaWEB(sondagem.Endereco, sondagem.Corpo, kTempoSondagemWEB, kTipoSondagemWEB);
}

void DefinirCores(int FormR, int FormG, int FormB, int PainelR, int PainelG, int PainelB) {
  if (!frmZaltorQZ) return;
  // The mask keeps the low eight bits, so 300 becomes 44 and -1 becomes 255, always a range QColor
  // accepts.
  const QColor form(FormR & 0xFF, FormG & 0xFF, FormB & 0xFF);
  const QColor painel(PainelR & 0xFF, PainelG & 0xFF, PainelB & 0xFF);
  pintarFundo(frmZaltorQZ, form);
  if (QScrollArea* area = frmZaltorQZ->sbxCentral) {
    // The scroll area, its viewport and the widget inside are painted separately, as each has its
    // own background.
    pintarFundo(area, form);
    pintarFundo(area->viewport(), form);
    pintarFundo(area->widget(), form);
  }
  pintarFundo(frmZaltorQZ->pnlInformacoes, painel);
  pintarFundo(frmZaltorQZ->pnlInstrucoes, painel);
}

void AtualizarStatus(QObject* Sender) {
  if (!frmZaltorQZ || !Sender) return;
  if (Sender == frmZaltorQZ && gloTopo == 0) {
    gloRecuoStatus = 1;
    escreverStatus(TextoStatusPapel());
    return;
  }
  const bool botao = Sender == static_cast<QObject*>(frmZaltorQZ->btnAvancar) ||
                     Sender == static_cast<QObject*>(frmZaltorQZ->btnVoltar);
  // The main form as sender past the first screen, as on a resize, stops here and leaves the line
  // untouched.
  if (!botao || gloTopo <= 0) return;
  statusDaSelecao();
  // Written for a screen that stays: the next one looks back to this one again.
  if (!MovimentoRepetidoPendente()) gloRecuoStatus = 1;
}

bool PermiteConfigurar() { return true; }
