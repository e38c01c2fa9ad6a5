/*
 * Finds the station's package still being assembled and sends changes to the database, handing the
 * database layer's result text back to the caller.
 */
#include "workflow/pacote_aberto.h"

#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/untCriptografia.h"
#include "foundation/untSalvarLogTxt.h"
#include "workflow/paginas_digitalizadas.h"

std::string LerPacoteAberto(std::int64_t& PacId) {
  // Cleared first, so a failed query or an absent row leaves 0 rather than the caller's earlier
  // number.
  PacId = 0;
  std::string r;
  auto q = CriarQueryDB("qryPacoteAberto");
  ConsultarDB(nullptr, "SELECT pac_id FROM tab_pacotes WHERE pac_owner = " + DonoSQL() + " AND pac_status = -1",
              gloArquivoLog, gloNomeDB, ChaveDados, q.get(), r);
  if (r != "True") return r;
  q->first();
  if (q->eof()) {
    SalvarLog("LerPacoteAberto", gloArquivoLog, kSemPacoteAberto);
    return kSemPacoteAberto;
  }
  PacId = q->fieldByName("pac_id").asLargeInt();
  return r;
}

std::string AlterarPacote(const std::string& SQL) {
  std::string r;
  AlterarDB(nullptr, 3, gloNomeDB, gloArquivoLog, ChaveDados, SQL, r);
  return r;
}
