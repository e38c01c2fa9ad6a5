#pragma once
// The pages of this station's open package as the organisation form shows them, read in one call.
#include <string>
#include <vector>

#include "workflow/paginas_digitalizadas.h"

struct PaginaParaOrganizar {
  IdPagina Id;
  std::string Titulo;    // doc_titulo of its document
  std::string Extensao;  // dod_extencao trimmed and in lower case; "jpg" when empty
};

struct PaginasParaOrganizar {
  std::string Resultado = "True";  // "True", or the layer's message of the read that failed
  std::string PacId;               // empty when the station has no open package
  std::string PacOwner;
  std::vector<PaginaParaOrganizar> Paginas;  // in dod_ordem order

  bool Lidas() const { return Resultado == "True"; }
  // Read, but nothing to organise: no open package or no stored page.
  bool SemPaginas() const { return PacId.empty() || Paginas.empty(); }
};

// The open package (pac_status -1) of Estacao, and the stored pages (dod_arquivo set) of its owner
// (of Estacao while there is no package), with their document titles.
PaginasParaOrganizar LerPaginasParaOrganizar(const std::string& Estacao);
