#pragma once
// The page rows the document list leaves for a small request, for the scanning tests: document 7
// with two pages, document 9 with one, in that order.
#include <string>

#include "database/sql_texto.h"

namespace paginas_teste {

// The statements that insert the rows of station dono, scanned as JPEG at that resolution and
// pixel type.
inline std::string sqlPaginas(const std::string& dono, int resolucao = 50, int tipo = 1) {
  std::string sql;
  const int paginas[][3] = {{7, 1, 0}, {7, 2, 0}, {9, 1, 1}};
  for (const auto& p : paginas)
    sql +=
        "INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner, dod_extencao, "
        "dod_digitalizar, dod_resolucao, dod_tipo, dod_qualidadejpeg, dod_compressao, dod_ordem) VALUES (" +
        std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + TextoSQL(dono) + ", 'jpg', True, " +
        std::to_string(resolucao) + ", " + std::to_string(tipo) + ", 80, 0, " + std::to_string(p[2]) + ");";
  return sql;
}

}  // namespace paginas_teste
