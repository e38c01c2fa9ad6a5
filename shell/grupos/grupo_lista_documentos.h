#pragma once
// The wizard's document-list groups "LISTDOC" and "LISTMASSA" on the main form.
#include "shell/botoes_assistente.h"

class QWidget;
struct TGrupo;

// Puts the builder of both types into the table of group builders, repeating moves with Repetir.
void InstalarGrupoListaDocumentos(RepetirMovimento Repetir = RepetirUltimoMovimento);

// The document list group: a read-only text filling the container, the group title on line 0
// (bold, size 10, centred) and one line per document (bold, size 8). A "LISTMASSA" group, and a
// list of operation type "C" or "CP", repeat the last move (Repetir) instead of staying on screen.
QWidget* MontarGrupoListaDocumentos(const TGrupo& Grupo, int Indice, QWidget* Container,
                                    const RepetirMovimento& Repetir);
