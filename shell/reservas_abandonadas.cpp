/*
 * Frees scanner reservations whose client station has lost its session or held the row too long.
 * VigiarReservas runs one pass: it reads the rows, hands them to a VigiaReservas object kept
 * between passes, then deletes and logs each row that object returns. The decision gets rows,
 * connection test and current time as arguments, so it reads no clock or table itself.
 * EstacaoRecebePagina is a separate path: when a page turns up for a station without session, it
 * deletes that station's rows at once, with no tolerance.
 */
#include "shell/reservas_abandonadas.h"

#include <algorithm>

#include "database/manutencao_db.h"
#include "database/sql_texto.h"
#include "foundation/relogio.h"
#include "foundation/untDialog.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/untSalvarLogTxt.h"
#include "shell/globais.h"
#include "shell/untZaltor.h"
#include "workflow/parametros.h"

namespace {

const char* const kLog = "TimerReserva";

// This station's own rows (its scanning screen, the update check) are its own business.
bool daPropriaEstacao(const std::string& Computador, const std::string& Propria) {
  return QString::fromStdString(Computador).compare(QString::fromStdString(Propria), Qt::CaseInsensitive) == 0;
}

std::vector<ReservaCliente> lerReservasClientes(std::string& Resultado) {
  auto q = CriarQueryDB("qryVigiaReservas");
  ConsultarDB(frmZaltorQZ, "SELECT res_id, res_usuario, res_computador FROM tab_reserva WHERE res_id <> 0",
              gloArquivoLog, gloNomeDB, ChaveDados, q.get(), Resultado);
  std::vector<ReservaCliente> reservas;
  // An empty list can mean a failed read as well as no reservations; the caller tells them apart
  // by Resultado.
  if (Resultado != "True") return reservas;
  std::string propria;
  ObterNomeComputador(propria);
  for (q->first(); !q->eof(); q->next()) {
    ReservaCliente r{q->fieldByName("res_id").asLargeInt(), q->fieldByName("res_usuario").asString(),
                     q->fieldByName("res_computador").asString()};
    if (!daPropriaEstacao(r.Computador, propria)) reservas.push_back(std::move(r));
  }
  return reservas;
}

void liberar(const ReservaALiberar& l) {
  std::string r;
  AlterarDB(frmZaltorQZ, 3, gloNomeDB, gloArquivoLog, ChaveDados,
            "DELETE FROM tab_reserva WHERE res_id = " + std::to_string(l.Reserva.Id), r);
  SalvarLog(kLog, gloArquivoLog, r == "True" ? TextoReservaLiberada(l, gloTimeoutReserva) : r);
}

}  // namespace

std::vector<ReservaALiberar> VigiaReservas::Avaliar(const std::vector<ReservaCliente>& Reservas,
                                                    const std::function<bool(const std::string&)>& Conectada,
                                                    Instante Agora, std::chrono::minutes TempoReserva) {
  // A negative time-out counts as zero, so the limit is at least the one minute of slack: 5 gives
  // 6 minutes, -3 gives 1.
  const auto limite = std::max(TempoReserva, std::chrono::minutes(0)) + kFolgaTempoReserva;
  std::vector<ReservaALiberar> liberar;
  std::map<std::int64_t, Vista> vistas;
  for (const ReservaCliente& r : Reservas) {
    const auto anterior = vistas_.find(r.Id);
    Vista v = anterior != vistas_.end() ? anterior->second : Vista{Agora, std::nullopt};
    if (Conectada(r.Computador))
      v.SemSessaoDesde.reset();
    else if (!v.SemSessaoDesde)
      v.SemSessaoDesde = Agora;
    // Loss of session is tested first and so wins when both limits have passed. A station first
    // seen without session at 100 s is freed by the first pass at 110 s or later; if a pass at 105
    // s finds it connected, the count starts over at the next loss.
    if (v.SemSessaoDesde && Agora - *v.SemSessaoDesde >= kToleranciaSemSessao)
      liberar.push_back({r, MotivoLiberacao::SemSessao});
    else if (Agora - v.Desde >= limite)
      liberar.push_back({r, MotivoLiberacao::TempoEsgotado});
    vistas[r.Id] = v;
  }
  // Only the ids of this pass survive, so vanished rows are forgotten. A row returned for freeing
  // keeps its clocks too: if its deletion fails, the next pass can return it again.
  vistas_ = std::move(vistas);
  return liberar;
}

std::string TextoReservaLiberada(const ReservaALiberar& Liberada, int TempoReservaMinutos) {
  const std::string motivo = Liberada.Motivo == MotivoLiberacao::SemSessao
                                 ? "a estação não está mais conectada ao servidor."
                                 : "o tempo de reserva de " + std::to_string(TempoReservaMinutos) +
                                       " minuto(s) se esgotou sem que a estação a cancelasse.";
  return "Reserva do scanner liberada: estação \"" + Liberada.Reserva.Computador + "\", usuário \"" +
         Liberada.Reserva.Usuario + "\"; " + motivo;
}

void VigiarReservas() {
  static VigiaReservas vigia;
  static std::optional<Relogio::Instante> ultima;
  const Relogio::Instante agora = colaboradores::Relogio->Agora();
  if (ultima && agora - *ultima < std::chrono::seconds(1)) return;
  // Set before the read, so a failed read also waits a second before the next try.
  ultima = agora;
  std::string r;
  const std::vector<ReservaCliente> reservas = lerReservasClientes(r);
  // Leaving here keeps the clocks held in vigia; passing on the empty list of a failed read would
  // wipe them.
  if (r != "True") {
    SalvarLog(kLog, gloArquivoLog, r);
    return;
  }
  for (const ReservaALiberar& l :
       vigia.Avaliar(reservas, EstacaoConectadaDB, agora, std::chrono::minutes(gloTimeoutReserva)))
    liberar(l);
}

bool EstacaoRecebePagina(const std::string& Estacao, const std::string& DocCodigo, const std::string& Pagina) {
  if (EstacaoConectadaDB(Estacao)) return true;
  std::string r;
  AlterarDB(frmZaltorQZ, 3, gloNomeDB, gloArquivoLog, ChaveDados,
            "DELETE FROM tab_reserva WHERE res_id <> 0 AND res_computador = " + TextoSQL(Estacao), r);
  if (r != "True") SalvarLog(kLog, gloArquivoLog, r);
  const std::string aviso = "A página " + Pagina + " do documento " + DocCodigo + " da estação \"" + Estacao +
                            "\" não foi guardada: a estação não está mais conectada ao servidor. A reserva do "
                            "scanner foi liberada.";
  SalvarLog(kLog, gloArquivoLog, aviso);
  std::string resposta;
  MostraDialogo(frmZaltorQZ, kCaptionAtencao, aviso, {bdOk}, idInformacao, resposta);
  return false;
}
