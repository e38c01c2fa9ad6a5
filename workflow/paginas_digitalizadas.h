#pragma once
// The page rows of tab_documentos_digitalizados and their work files. Every capture path (the
// scanning screen, the scan server, the FTP folder, the webcam) ends in these rows: one row per
// page, keyed by document code, page number and owner station, the image enciphered as a whole
// under ChaveDados in dod_arquivo. On disk a page is handled in the work folder under the name
// "<document code>-<page>.<extension in lower case>" (for example 12-3.jpg); the file stays
// enciphered there and is deciphered only while a view loads it.
#include <string>

namespace engine {
class Query;
}

// A page of a request: the key of its row.
struct IdPagina {
  int Documento = 0;  // doc_codigo
  int Pagina = 0;     // dod_pagina
  std::string Dono;   // dod_owner: the station whose request it is
};

// The page of a query's current row (its doc_codigo, dod_pagina and dod_owner).
IdPagina IdPaginaDaLinha(const engine::Query& Linha);

// A page row as a capture takes it: its id, its work file and the scan settings of its document
// (an empty setting counts as 0).
struct PaginaCaptura {
  IdPagina Id;
  std::string Arquivo;  // ArquivoTrabalhoPagina of its dod_extencao
  int Resolucao = 0;
  int Tipo = 0;
  int QualidadeJpeg = 0;
  int Compressao = 0;
};

// The page of a query's current row that selects every column of the page rows.
PaginaCaptura PaginaCapturaDaLinha(const engine::Query& Linha);

// "<code>-<page>.<extension in lower case>".
std::string NomeArquivoPagina(const IdPagina& Pagina, const std::string& Extensao);

// The work file of a page in the temporary folder: gloDiretorioTemp + NomeArquivoPagina.
std::string ArquivoTrabalhoPagina(const IdPagina& Pagina, const std::string& Extensao);

// The filter that picks one page row: "doc_codigo = <code> AND dod_pagina = <page> AND
// dod_owner = '<owner>'" (the owner quoted, so that the layer enciphers it).
std::string FiltroPagina(const IdPagina& Pagina);

// This station's computer name quoted for SQL.
std::string DonoSQL();

// Stores a page file that is already enciphered into its row's dod_arquivo. Resultado is "True" or
// the layer's message.
void ArmazenarPagina(const IdPagina& Pagina, const std::string& Arquivo, std::string& Resultado);

// Enciphers a plain page file in place (CryptFile, ChaveDados) and stores it into its row. A
// failed encipher leaves the row alone. Resultado is "True" or the message.
void GuardarPagina(const IdPagina& Pagina, const std::string& Arquivo, std::string& Resultado);

// Writes a page row's image (enciphered, as stored) to Arquivo. Resultado is "True" or the message.
void RecuperarPagina(const IdPagina& Pagina, const std::string& Arquivo, std::string& Resultado);
