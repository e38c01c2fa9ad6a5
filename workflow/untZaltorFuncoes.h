#pragma once
// The wizard engine: the choice of each group in the current history entry, the reaction to a
// click on an option, the moves along the history, the restart at the first screen and the
// discard of the station's unfinished package. It touches the screen only through
// gloVisaoAssistente, so it runs the same with the main form or a test's fake.
#include <string>
#include <vector>

#include "workflow/sequencia.h"
#include "workflow/telas.h"

// ---- Selection slots
// Rebuilds the slots of the current entry from the options' Selecionada flags.
void IniciarSelecao();
// Puts the option index into the first free slot, unless a slot already holds it.
void MarcarOpcao(TGrupoSeq& Grupo, int Opcao);
// Frees the first slot that holds the option index.
void DesmarcarOpcao(TGrupoSeq& Grupo, int Opcao);
// "(" + each value (not -1) of A missing from B + ";" ... + each value of B missing from A + ";" ... + ")".
std::string CompararSelecao(const std::vector<int>& A, const std::vector<int>& B);
// The changed option a CompararSelecao text names first: the value between "(" and the first ";",
// -1 for "()".
int PrimeiraDiferenca(const std::string& Comparacao);
// 1-based position of the N-th occurrence of Procura in Texto, 0 when there are fewer; after each
// occurrence the search goes on in at most the 255 characters that follow it.
int PosicaoOcorrencia(const std::string& Procura, const std::string& Texto, int N);

// ---- Screens of the history
// Index in gloTelas of the current entry's screen, -1 when the rules have no such screen.
int TelaAtual();
// Shows a screen through the view.
void MostrarTela(const TTela& Tela);
// The forward push: the history moves on to the screen with that code, its choice is seeded from
// the flags and the screen shown. A code the rules do not have is logged and nothing moves.
bool MudarTela(int TelaDestino);
// The back move: one entry down (never below the first) and its screen shown again.
bool VoltarTela();

// The program clicks Avançar itself (the screen moves on without the operator: the last page of a
// reservation landed, a mass scan is to be indexed now). Logged when there is no screen.
void AvancarAssistente();

// ---- Option click
// The click handler of the option controls of group Grupo of the shown screen. Controle is the
// clicked radio button or check box of a mixed box; -1 when the click came from a radio group or
// a check group (the group control itself).
void OpcaoClick(int Grupo, int Controle = -1);

// ---- Restart and discard
// Back to the first screen (nothing when the history stands there already). Failures are logged.
void ButtonNovoClienteClick();
// Restarts whatever entry the history stands at; failures are logged under Operacao.
void ReiniciarAssistente(const std::string& Operacao);
// Deletes this station's unfinished package, its accesses, pages and reservations, then restarts.
void DescartarPacote();
// Before a database step: true when the scan-server connection had been lost and came back (the
// package was discarded, the wizard restarted and the operator told what went, so the caller
// abandons its step).
bool VerificarConexao();
