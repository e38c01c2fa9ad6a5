/*
 * Reads the station's open package and then the stored pages of its owner, reusing one query
 * object. Either read can fail and end the call early with its message in Resultado, so callers
 * test Lidas() before trusting SemPaginas().
 */
#include "workflow/paginas_organizacao.h"

#include <QString>

#include "database/manutencao_db.h"
#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/untCriptografia.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/engine/query.h"

PaginasParaOrganizar LerPaginasParaOrganizar(const std::string& Estacao) {
  PaginasParaOrganizar lidas;
  ReconectarServidorDB();
  auto consulta = CriarQueryDB("qryClassifica");
  ConsultarDB(
      nullptr,
      "SELECT pac_id, pac_owner FROM tab_pacotes WHERE pac_owner = " + TextoSQL(Estacao) + " AND pac_status = -1",
      gloArquivoLog, gloNomeDB, ChaveDados, consulta.get(), lidas.Resultado);
  if (!lidas.Lidas()) return lidas;
  // No open package is not a failure: PacId stays empty and the pages are still read, under
  // Estacao. Should several be open, the first row is taken.
  if (!consulta->isEmpty()) {
    consulta->first();
    lidas.PacId = consulta->fieldByName("pac_id").asString();
    lidas.PacOwner = consulta->fieldByName("pac_owner").asString();
  }
  // The join leaves out a page whose document code has no row in tab_documentos.
  ConsultarDB(nullptr,
              "SELECT a.doc_codigo, b.doc_titulo, a.dod_pagina, a.dod_owner, a.dod_extencao, a.dod_ordem "
              "FROM tab_documentos_digitalizados a, tab_documentos b WHERE a.doc_codigo = b.doc_codigo "
              "AND a.dod_arquivo IS NOT NULL AND a.dod_owner = " +
                  TextoSQL(lidas.PacOwner.empty() ? Estacao : lidas.PacOwner) + " ORDER BY a.dod_ordem",
              gloArquivoLog, gloNomeDB, ChaveDados, consulta.get(), lidas.Resultado);
  // PacId may already be filled here while Paginas is empty.
  if (!lidas.Lidas()) return lidas;
  for (consulta->first(); !consulta->eof(); consulta->next()) {
    // " PNG " becomes "png"; a value of spaces alone becomes empty and then "jpg".
    const std::string extensao =
        QString::fromStdString(consulta->fieldByName("dod_extencao").asString()).trimmed().toLower().toStdString();
    lidas.Paginas.push_back({IdPaginaDaLinha(*consulta), consulta->fieldByName("doc_titulo").asString(),
                             extensao.empty() ? "jpg" : extensao});
  }
  return lidas;
}
