#pragma once
// The page-count screen's work on this station's page rows (tab_documentos_digitalizados): its
// hidden document list, one line per document with what the rows hold, and the rows marked,
// added or deleted as the operator ticks a document or sets its count. A failing statement shows
// the layer's message and ends the program (FalhaFatalBancoAssistente) under the operation the
// screen runs: "MontarGrupo", "DocumentoChange" or "EditExit".
#include <string>
#include <vector>

#include "workflow/lista_documentos.h"

// The page-count screen's hidden document list (the Itens form), made anew at each opening.
inline ListaDocumentos gloListaDocumentosPaginas{FormaListaDocumentos::Itens, {}};

// A document line of the page-count screen.
struct LinhaContagemPaginas {
  int Codigo = 0;
  std::string Titulo;
  int Maximo = 0;
  bool Obrigatorio = false;
  // Mandatory with no captured page yet: its box is ticked and locked. The rows of a document
  // that is not are marked not to be scanned.
  bool Marcada = false;
  int Paginas = 0;  // the highest page number of its rows; 0 without rows
};

struct ContagemPaginas {
  bool Abandonado = false;  // the scan-server connection was lost: the wizard restarted
  std::vector<LinhaContagemPaginas> Linhas;
};

// Opens the screen: fills gloListaDocumentosPaginas from the chosen options, or for the operation
// types "C" and "CP" with one line per page row of this station (the rows joined to their
// documents, in the rows' order); when gloDocDigOrdem is set, sorts it by title (a first "Foto"
// line stays first) and writes each line's position into its rows' dod_ordem; then reads, per
// line, its captured pages and its highest page, marking the rows of a line that is not Marcada
// not to be scanned.
ContagemPaginas AbrirContagemPaginas();

// A ticked document whose ticking the operator confirmed: its rows are to be scanned and lose
// their images. Nothing when the scan-server connection was lost.
void DigitalizarDocumentoContagem(int Codigo);
// An unticked document: its rows are not to be scanned. Nothing when the connection was lost.
void DispensarDocumentoContagem(int Codigo);

// Makes the rows of the document on line Linha of gloListaDocumentosPaginas match the count
// Paginas: missing pages are added one at a time after the highest (with the line's extension and
// scan settings), pages above the count that hold no image are deleted. Nothing when the
// connection was lost.
void AjustarPaginasContagem(int Linha, int Paginas);
