/*
 * Reserves a package for one send in two places: a counted mark in this process's map and a claim
 * in the package's row. Construction marks first and then tries the claim, and each renewal goes
 * through the same claim again. The claim reads the row, updates it only while it is free, and
 * reads it back to learn who owns it. Failures become a reason text instead of a claim. The end of
 * the last mark for a package clears the row, provided it still names this station.
 */
#include "workflow/pacote_em_envio.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <exception>
#include <map>
#include <mutex>

#include "database/manutencao_db.h"
#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/texto.h"
#include "foundation/untCriptografia.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/engine/query.h"
#include "workflow/pacote_arquivos.h"
#include "workflow/parametros.h"

namespace {

// Guards gMarcas and is released before any database call, so a slow server does not hold up
// PacoteSendoEnviado.
std::mutex gMutex;
std::map<std::string, int> gMarcas;  // package, marks of this process
std::atomic<int> gEnviosEmCurso{0};

// A moment of the database server's clock as the row keeps it; an invalid one when there is none.
QDateTime momento(const engine::Field& Campo) {
  if (Campo.isNull()) return {};
  try {
    QDateTime m = Campo.asDateTime();
    // Relabels the value as UTC without shifting its digits. Differences and added seconds then
    // skip no daylight-saving hour, and the text written back stays in the server's own time.
    m.setTimeSpec(Qt::UTC);
    return m;
  } catch (const std::exception&) {
    return {};
  }
}

std::string textoMomento(const QDateTime& Momento) {
  return Momento.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

}  // namespace

bool EnvioLivrePara(const std::string& Estacao, const std::string& Detentor, const QDateTime& Desde,
                    const QDateTime& Agora) {
  if (Detentor.empty() || Detentor == Estacao || !Desde.isValid()) return true;
  // Without the server's moment the claim's age is unknown, so another station's claim counts as
  // held.
  if (!Agora.isValid()) return false;
  // A claim from further ahead than the time limit says nothing either (the server's clock was
  // set back).
  const qint64 idade = Desde.secsTo(Agora);
  // With the limit of 900 seconds, a claim from 10:00:00 still holds at 10:14:59 (899) and is free
  // at 10:15:00 (900).
  return idade >= kPrazoEnvioSegundos || idade <= -kPrazoEnvioSegundos;
}

// The mark stands for the object's whole life, even when the claim fails; callers learn the
// outcome from Obtido() and Motivo().
PacoteEmEnvio::PacoteEmEnvio(std::string PacId) : pacId_(std::move(PacId)) {
  {
    std::lock_guard lock(gMutex);
    ++gMarcas[pacId_];
  }
  ++gEnviosEmCurso;
  ObterNomeComputador(estacao_);
  reivindicar();
}

PacoteEmEnvio::~PacoteEmEnvio() {
  bool ultima = false;
  {
    std::lock_guard lock(gMutex);
    auto marca = gMarcas.find(pacId_);
    // One package can carry several marks. With two, the first destructor leaves 1 and the row
    // stays claimed; the second reaches 0 and erases the entry, which matters because
    // PacoteSendoEnviado tests only whether the entry exists.
    if (marca != gMarcas.end() && --marca->second == 0) {
      gMarcas.erase(marca);
      ultima = true;
    }
  }
  // Only this station's claim goes; a claim that cannot be given up lapses by itself.
  if (ultima && SomenteDigitos(pacId_) && !estacao_.empty()) {
    // An exception leaving a destructor would end the program, so everything thrown here is
    // caught.
    try {
      std::string r;
      AlterarDB(nullptr, 1, gloNomeDB, gloArquivoLog, ChaveDados,
                "UPDATE tab_pacotes SET pac_envio_estacao = NULL, pac_envio_desde = NULL WHERE pac_id = " + pacId_ +
                    " AND pac_envio_estacao = " + TextoSQL(estacao_),
                r);
      if (r != "True") SalvarLog("PacoteEmEnvio", gloArquivoLog, "Pacote " + pacId_ + ": " + r);
    } catch (...) {
      // The program is ending; the claim lapses.
    }
  }
  --gEnviosEmCurso;
}

bool PacoteEmEnvio::Renovar() {
  reivindicar();
  return obtido_;
}

// Starts from "not obtained" so that every early return leaves that state with a reason. Only the
// read-back at the end, showing this station in the row, sets obtido_.
void PacoteEmEnvio::reivindicar() {
  obtido_ = false;
  detentor_.clear();
  motivo_.clear();
  // The number is joined to the SQL without quotes, so nothing but digits may pass.
  if (!SomenteDigitos(pacId_)) {
    motivo_ = "Pacote sem número.";
    return;
  }
  if (estacao_.empty()) {
    motivo_ = "Nome do computador não obtido.";
    return;
  }
  auto q = CriarQueryDB("qryPacoteEmEnvio" + pacId_);
  std::string r;
  ReconectarServidorDB();
  // The server's time comes in the same row as the claim, so differences between the stations'
  // clocks play no part in its age.
  ConsultarDB(
      nullptr,
      "SELECT pac_envio_estacao, pac_envio_desde, CURRENT_TIMESTAMP AS agora FROM tab_pacotes WHERE pac_id = " + pacId_,
      gloArquivoLog, gloNomeDB, ChaveDados, q.get(), r);
  if (r == "True" && q->isEmpty()) r = "Registro do pacote " + pacId_ + " não encontrado.";
  if (r != "True") {
    motivo_ = r;
    return;
  }
  q->first();
  const QDateTime agora = momento(q->fieldByName("agora"));
  const std::string detentor = q->fieldByName("pac_envio_estacao").asString();
  if (!EnvioLivrePara(estacao_, detentor, momento(q->fieldByName("pac_envio_desde")), agora)) {
    detentor_ = detentor;
    motivo_ = "Pacote " + pacId_ + " em envio pela estação " + detentor + ".";
    return;
  }
  // A free package still cannot be claimed without a moment to date the claim.
  if (!agora.isValid()) {
    motivo_ = "Hora do servidor de banco de dados não obtida.";
    return;
  }
  // Taken only while it is still free: of two stations that found it free, one claims it.
  ReconectarServidorDB();
  // The row may have changed since it was read, so the WHERE tests it again. With agora at
  // 12:00:00, another station's claim is replaced when dated before 11:45:00 or after 12:15:00.
  AlterarDB(nullptr, 3, gloNomeDB, gloArquivoLog, ChaveDados,
            "UPDATE tab_pacotes SET pac_envio_estacao = " + TextoSQL(estacao_) +
                ", pac_envio_desde = " + TextoSQL(textoMomento(agora)) + " WHERE pac_id = " + pacId_ +
                " AND (pac_envio_estacao IS NULL OR pac_envio_estacao = " + TextoSQL(estacao_) +
                " OR pac_envio_desde IS NULL OR pac_envio_desde < " +
                TextoSQL(textoMomento(agora.addSecs(-kPrazoEnvioSegundos))) + " OR pac_envio_desde > " +
                TextoSQL(textoMomento(agora.addSecs(kPrazoEnvioSegundos))) + ")",
            r);
  if (r == "True") {
    // The row, not the result of the UPDATE, tells who won: a station that lost the race finds the
    // other's name here.
    ReconectarServidorDB();
    ConsultarDB(nullptr, "SELECT pac_envio_estacao FROM tab_pacotes WHERE pac_id = " + pacId_, gloArquivoLog, gloNomeDB,
                ChaveDados, q.get(), r);
  }
  if (r == "True" && q->isEmpty()) r = "Registro do pacote " + pacId_ + " não encontrado.";
  if (r != "True") {
    motivo_ = r;
    return;
  }
  q->first();
  const std::string dono = q->fieldByName("pac_envio_estacao").asString();
  // No station is named, so detentor_ stays empty and EmOutraEstacao() answers false.
  if (dono.empty()) {
    motivo_ = "Pacote " + pacId_ + ": marca de envio não registrada.";
    return;
  }
  if (dono != estacao_) {
    detentor_ = dono;
    motivo_ = "Pacote " + pacId_ + " em envio pela estação " + dono + ".";
    return;
  }
  obtido_ = true;
}

bool PacoteSendoEnviado(const std::string& PacId) {
  std::lock_guard lock(gMutex);
  return gMarcas.count(PacId) != 0;
}

int EnviosEmCurso() { return gEnviosEmCurso.load(); }
