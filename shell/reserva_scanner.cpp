#include "shell/reserva_scanner.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDate>
#include <QHeaderView>
#include <QTableWidget>
#include <QTimer>
#include <QVariant>
#include <algorithm>

#include "database/manutencao_db.h"
#include "database/sql_texto.h"
#include "foundation/companion_library.h"
#include "foundation/companion_zlt02.h"
#include "foundation/ui/companion_images.h"
#include "foundation/untDialog.h"
#include "foundation/untFuncoesWindows.h"
#include "platform/ui/code_button.h"
#include "shell/bandeja.h"
#include "shell/controles_codigo.h"
#include "shell/finalizar_zaltor.h"
#include "shell/globais.h"
#include "shell/servidor_scanner.h"
#include "shell/untZaltor.h"
#include "workflow/assistente.h"
#include "workflow/operador.h"
#include "workflow/untZaltorFuncoes.h"
#include "workflow/visao_assistente.h"

namespace {

// A database step of the view that fails ends the program with the layer's message.
void exigirReserva(const std::string& resultado) {
  if (resultado != "True") FinalizarComMensagem(frmZaltorQZ, resultado);
}

void alterarReserva(const std::string& sql) {
  std::string r;
  AlterarDB(frmZaltorQZ, 3, gloNomeDB, gloArquivoLog, ChaveDados, sql, r);
  exigirReserva(r);
}

void consultarReserva(const std::string& sql, engine::Query* q) {
  std::string r;
  ConsultarDB(frmZaltorQZ, sql, gloArquivoLog, gloNomeDB, ChaveDados, q, r);
  exigirReserva(r);
}

void habilitarAvancar(bool sim) {
  if (gloVisaoAssistente) gloVisaoAssistente->HabilitarAvancar(sim);
}
bool voltarHabilitado(const TVisaoReserva* v) {
  return !(v->btnReservar->text() == QString::fromUtf8(kCaptionScannerReservado));
}

// The pages Computador is to scan, as the grid lists them (USUARIO, DOCUMENTO, PAGINA, STATUS, the
// document code and its order), with Usuario as their operator; none for an empty Computador (the
// scanner is free).
std::vector<LinhaGridReserva> lerPaginasReserva(const std::string& Computador, const std::string& Usuario) {
  std::vector<LinhaGridReserva> linhas;
  if (Computador.empty()) return linhas;
  consultarReserva(
      "SELECT a.doc_codigo, a.dod_pagina, a.dod_ordem, b.doc_titulo, a.dod_arquivo IS NULL AS falta "
      "FROM tab_documentos_digitalizados a, tab_documentos b WHERE a.doc_codigo = b.doc_codigo AND "
      "a.doc_codigo <> 1 AND a.dod_digitalizar = True AND a.dod_owner = " +
          TextoSQL(Computador) + " ORDER BY a.dod_ordem, a.dod_pagina",
      gloDBQuery7.get());
  auto& q = *gloDBQuery7;
  for (q.first(); !q.eof(); q.next()) {
    const bool falta = q.fieldByName("falta").asInteger() != 0;
    linhas.push_back({Usuario, q.fieldByName("doc_titulo").asString(), q.fieldByName("dod_pagina").asString(),
                      falta ? kStatusDigitalizar : kStatusDigitalizado, q.fieldByName("doc_codigo").asString(),
                      q.fieldByName("dod_ordem").asString()});
  }
  return linhas;
}

int paginasQueFaltam(const std::vector<LinhaGridReserva>& Linhas) {
  return static_cast<int>(std::count_if(Linhas.begin(), Linhas.end(),
                                        [](const LinhaGridReserva& l) { return l[3] == kStatusDigitalizar; }));
}

// The grid shows Linhas, what the tables hold now; its cursor goes to the first page not yet
// scanned. Unchanged lines leave the grid (and the operator's selection) as they are.
void atualizarGrid(TVisaoReserva* v, const std::vector<LinhaGridReserva>& Linhas) {
  gloContadorPagina = paginasQueFaltam(Linhas);
  if (Linhas == v->Linhas) return;
  v->Linhas = Linhas;
  QTableWidget* g = v->Grid;
  g->clearContents();
  g->setRowCount(0);
  int atual = -1;
  for (const LinhaGridReserva& l : Linhas) {
    const int linha = g->rowCount();
    g->insertRow(linha);
    for (int c = 0; c < 6; ++c)
      g->setItem(linha, c, new QTableWidgetItem(QString::fromStdString(l[static_cast<std::size_t>(c)])));
    if (l[3] == kStatusDigitalizar && atual < 0) atual = linha;
  }
  if (atual >= 0) g->selectRow(atual);
  v->DataSource->setProperty("enabled", true);
  g->setColumnWidth(0, 75);
  g->setColumnWidth(1, 365);
  g->setColumnHidden(4, true);
  g->setColumnHidden(5, true);
}

// The cancel: this station's open request and the reservation's pages and rows go; the wizard
// starts again.
void cancelarReserva(TVisaoReserva* v) {
  v->btnCancelar->setEnabled(false);
  v->Timer->stop();
  auto q = CriarQueryDB("qryCancelarReserva");
  consultarReserva("SELECT * FROM tab_reserva WHERE res_id <> 0 AND res_usuario = " + TextoSQL(gloUsuario), q.get());
  if (q->isEmpty()) {
    ButtonNovoClienteClick();
    return;
  }
  const std::string computador = q->fieldByName("res_computador").asString();
  consultarReserva("SELECT pac_id FROM tab_pacotes WHERE pac_status = -1 AND pac_owner = " + TextoSQL(NomeComputador()),
                   q.get());
  std::vector<std::string> pacotes;
  for (q->first(); !q->eof(); q->next()) pacotes.push_back(std::to_string(q->fieldByName("pac_id").asLargeInt()));
  for (const std::string& id : pacotes) {
    alterarReserva("DELETE FROM tab_acao_marketing WHERE amk_pacote = " + id);
    alterarReserva("DELETE FROM tab_acessos WHERE pac_id = " + id);
  }
  const std::string dono = TextoSQL(computador);
  alterarReserva("DELETE FROM tab_pacotes WHERE pac_status = -1 AND pac_owner = " + dono +
                 ";DELETE FROM tab_documentos_digitalizados WHERE dod_owner = " + dono +
                 ";DELETE FROM tab_acessos WHERE pac_id not in (SELECT pac_id FROM tab_pacotes) "
                 ";DELETE FROM tab_reserva WHERE res_id <> 0 AND res_computador = " +
                 dono + ";");
  ButtonNovoClienteClick();
}

// The reserve: one statement inserts this station's row only while no other reservation exists,
// so two stations clicking at once cannot both hold the scanner; the loser reads the winner's row.
void reservar(TVisaoReserva* v) {
  v->btnReservar->setEnabled(false);
  habilitarAvancar(false);
  HabilitarVoltarAssistente(false);
  QPointer<TVisaoReserva> viva(v);
  if (VerificarConexao() || !viva) return;
  const std::string computador = NomeComputador();
  alterarReserva(
      "INSERT INTO tab_reserva(res_usuario, res_computador, res_hora, res_status, res_versaoexe, res_statusbkp) "
      "SELECT " +
      TextoSQL(gloUsuario) + ", " + TextoSQL(computador) + ", " +
      TextoSQL(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString()) + ", 0, " +
      std::to_string(gloVersaoSistema) + ", " + TextoSQL("0") +
      " WHERE NOT EXISTS (SELECT res_id FROM tab_reserva WHERE res_id <> 0);");
  auto q = CriarQueryDB("qryReservarScanner");
  consultarReserva("SELECT * FROM tab_reserva WHERE res_id <> 0 ORDER BY res_id", q.get());
  if (!q->isEmpty() && q->fieldByName("res_computador").asString() != computador) {
    std::string resposta;
    MostraDialogo(frmZaltorQZ, kCaptionAtencao, TextoScannerReservado(q->fieldByName("res_usuario").asString()), {bdOk},
                  idInformacao, resposta);
    if (!viva) return;
    HabilitarVoltarAssistente(true);
  }
  v->Timer->start();
}

}  // namespace

std::string TextoScannerReservado(const std::string& Usuario) {
  return "Scanner reservado pelo usuário: \"" + Usuario + "\".\r\nFavor aguardar.";
}

TVisaoReserva::TVisaoReserva(QWidget* Painel) : QObject(nullptr), painel_(Painel) {}

TVisaoReserva* MontarReservaScanner(QWidget* Painel) {
  auto* v = new TVisaoReserva(Painel);
  const BibliotecaCompanheira zlt02(kArquivoZlt02);

  // 1. The timer.
  v->Timer = new QTimer(Painel);
  v->Timer->setObjectName(QStringLiteral("tmrReserva"));
  v->Timer->setInterval(1000);
  v->Ticks = 0;
  v->Minutos = 0;

  // 2. "&Reservar Scanner": its right edge 2 pixels left of the panel's middle.
  v->btnReservar = BotaoComGlifo(Painel, "btnReservarScanner", kCaptionReservarScanner, zlt02, "scanner16_hd");
  const int alturaBotao = ui::TLMDButton::kAlturaPadrao;
  v->btnReservar->setGeometry(Painel->width() / 2 - 2 - 200, Painel->height() - 5 - alturaBotao, 200, alturaBotao);
  v->btnReservar->setEnabled(false);

  // 3. The data source and the read-only grid.
  v->DataSource = new QObject(Painel);
  v->DataSource->setObjectName(QStringLiteral("dsReserva"));
  v->DataSource->setProperty("enabled", false);
  v->Grid = new QTableWidget(0, 6, Painel);
  v->Grid->setObjectName(QStringLiteral("grdReserva"));
  v->Grid->setHorizontalHeaderLabels({QStringLiteral("USUARIO"), QStringLiteral("DOCUMENTO"), QStringLiteral("PAGINA"),
                                      QStringLiteral("STATUS"), QStringLiteral("doc_codigo"),
                                      QStringLiteral("dod_ordem")});
  v->Grid->setGeometry(5, 5, Painel->width() - 10, Painel->height() - alturaBotao - 10);
  v->Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  v->Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  v->Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  v->Grid->setShowGrid(true);
  v->Grid->verticalHeader()->setVisible(true);
  v->Grid->setStyleSheet(QStringLiteral("QTableWidget { background-color: %1; }")
                             .arg(Painel->palette().color(Painel->backgroundRole()).name()));
  v->Grid->setColumnWidth(0, 75);
  v->Grid->setColumnWidth(1, 365);
  v->Grid->setColumnHidden(4, true);
  v->Grid->setColumnHidden(5, true);

  // 4. "&Cancelar Reserva", 4 pixels right of the first button.
  v->btnCancelar = BotaoComGlifo(Painel, "btnCancelarReserva", kCaptionCancelarReserva, zlt02, "cancel");
  v->btnCancelar->setGeometry(v->btnReservar->x() + 200 + 4, v->btnReservar->y(), 150, alturaBotao);
  v->btnCancelar->setEnabled(false);

  // The view goes with its panel.
  v->setParent(Painel);
  v->setObjectName(QStringLiteral("visaoReserva"));
  QObject::connect(v->Timer, &QTimer::timeout, v, [v] { ReservaTimer(v); });
  QObject::connect(v->btnReservar, &QPushButton::clicked, v, [v] { ReservarScannerClick(v, v->btnReservar); });
  QObject::connect(v->btnCancelar, &QPushButton::clicked, v, [v] { ReservarScannerClick(v, v->btnCancelar); });
  for (QWidget* w :
       {static_cast<QWidget*>(v->btnReservar), static_cast<QWidget*>(v->Grid), static_cast<QWidget*>(v->btnCancelar)})
    w->show();
  v->Timer->start();

  // 5. The main form's buttons do not move the wizard from this screen.
  gloPermiteAvancar = false;
  return v;
}

void ReservarScannerClick(TVisaoReserva* Visao, QObject* Sender) {
  auto* b = qobject_cast<QAbstractButton*>(Sender);
  if (!Visao || !b) return;
  if (b->text() == QString::fromUtf8(kCaptionCancelarReserva)) {
    cancelarReserva(Visao);
  } else if (b->text() == QString::fromUtf8(kCaptionReservarScanner)) {
    reservar(Visao);
  }
}

void ReservaTimer(TVisaoReserva* v) {
  // Never inside a database routine or a load of the shared queries.
  if (!ConsultasCompartilhadasLivres()) return;
  OcupacaoDB ocupado;
  QPointer<TVisaoReserva> viva(v);

  // 1.
  v->Timer->stop();
  if (++v->Ticks >= 60) {
    ++v->Minutos;
    v->Ticks = 0;
  }

  // 2. Time-out of this station's own waiting reservation.
  if (v->Minutos >= gloTimeoutReserva && v->btnCancelar->isEnabled()) {
    SalvarLog("ReservaTimer", gloArquivoLog, "Tempo de reserva esgotado; a reserva foi cancelada.");
    cancelarReserva(v);
    if (frmZaltorQZ) frmZaltorQZ->hide();
    return;
  }

  // 3.
  if (VerificarConexao() || !viva) return;
  auto q = CriarQueryDB("qryReservaTimer");
  consultarReserva("SELECT res_id FROM tab_reserva WHERE res_id <> 0 AND res_status = 0", q.get());
  if (!q->isEmpty()) alterarReserva("UPDATE tab_reserva SET res_status = 1 WHERE res_id <> 0");

  // 4.
  consultarReserva("SELECT * FROM tab_reserva WHERE res_id <> 0 AND res_status IN (1,2) ORDER BY res_id", q.get());
  const std::string computador = NomeComputador();
  const bool livre = q->isEmpty();
  std::string usuario, reservante;
  int status = 0;
  if (!livre) {
    usuario = q->fieldByName("res_usuario").asString();
    reservante = q->fieldByName("res_computador").asString();
    status = q->fieldByName("res_status").asInteger();
  }
  const bool minha = !livre && reservante == computador;

  // The grid shows, at every tick, what the tables hold: the holder's pages, or none while the
  // scanner is free (a cancelled or finished reservation leaves nothing behind).
  if (livre) {
    // 5.
    v->btnReservar->setText(QString::fromUtf8(kCaptionReservarScanner));
    v->btnReservar->setEnabled(true);
    atualizarGrid(v, {});
    v->Timer->start();
  } else {
    // 6.
    v->btnReservar->setEnabled(false);
    v->btnReservar->setText(QString::fromUtf8(kCaptionScannerReservado));
    const std::vector<LinhaGridReserva> linhas = lerPaginasReserva(reservante, usuario);
    const int faltam = paginasQueFaltam(linhas);
    atualizarGrid(v, linhas);
    if (faltam > 0 || !minha) {
      v->Timer->start();
    } else {
      // Every page is in: the reservation ends and the wizard moves on by itself.
      alterarReserva("DELETE FROM tab_reserva WHERE res_id <> 0 AND res_computador = " + TextoSQL(computador));
      if (gloEstacaoServidor && !gloModoFTP) ApagarLampadasServidor();
      habilitarAvancar(true);
      HabilitarVoltarAssistente(true);
      AvancarAssistente();
      return;
    }
  }

  // 8.
  if (!viva) return;
  v->btnCancelar->setEnabled(minha && status == 1);
  HabilitarVoltarAssistente(voltarHabilitado(v));
  HabilitarSair(v->btnReservar->isEnabled() || v->btnCancelar->isEnabled());
}
