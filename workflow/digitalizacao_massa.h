#pragma once
// The rows of the mass scan: the station's pages to scan, whose first row names the sheets' files
// and gives the scan settings, and a scanned sheet turned into a package row waiting to be indexed
// (status -2, "Falta Indexar.") with one open row left for the next request.
#include <optional>
#include <string>

#include "workflow/indexacao_massa.h"
#include "workflow/paginas_digitalizadas.h"

class QObject;

// The document a mass scan files its sheets under: the station's first page row to scan.
struct DocumentoDigMassa {
  PaginaCaptura Pagina;  // its document code and scan settings
  std::string Extensao;  // dod_extencao as stored: the sheets' files end in it
  std::string Titulo;    // doc_titulo
};

// The mass-scan screen's query: its result and the first row.
struct PaginasDigMassa {
  std::string Resultado;                      // "True" or the layer's message
  std::optional<DocumentoDigMassa> Primeira;  // none when the station has no page to scan
};

// This station's page rows to scan with their documents' titles (every column of the page rows
// and doc_titulo), in the operator's order, the first one kept.
PaginasDigMassa LerPaginasDigMassa();

// The file of a sheet's page: "<document code>-<page>.<extension as stored>".
std::string NomeArquivoFolha(const DocumentoDigMassa& Documento, int Pagina);

// Turns the sheet folder Pasta (a "dmp_" folder, ending in "/") into the station's open package:
// its members written (MontarPacoteIndexado, pages as scanned), zipped as "<folder name>.zlt" and
// stored with their MD5; a copy of the open row stays open for the next sheet and this row waits
// to be indexed; the folder goes. A failure stops at its step: what was written stays.
PassoMassa GuardarFolhaDigMassa(QObject* Owner, const std::string& Pasta);
