#pragma once
// The wizard's document-list and page-scanning groups on the main form: the builders of the group
// types "LISTDOC", "LISTMASSA", "PAGINADOR" and "DIGITALIZADOR" joined to MontarGrupo, and the
// routine that repeats the last move for the workflow's screens.
class QTextEdit;
class QWidget;
struct TGrupo;
struct TabelaRotinas;

// Registers the four builders and fills RepetirUltimoMovimento.
void InstalarGruposDigitalizacao(TabelaRotinas& Rotinas);

// The document list group: a read-only text filling the container, the group title on line 0
// (bold, size 10, centred) and one line per document (bold, size 8). A "LISTMASSA" group, and a
// list of operation type "C" or "CP", repeat the last move instead of staying on screen.
QWidget* MontarGrupoListaDocumentos(const TGrupo& Grupo, int Indice, QWidget* Container);
