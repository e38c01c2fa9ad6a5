#pragma once
// The program put together: the one place where its parts are connected. Every routine of the
// routine table and every hook a part offers the others (the wizard's group builders, the main
// form's close path and hide handler, the notice of a lost scan server, the timer pool's handler,
// the scanner list, the contract form's steps, the transfer report, the windows the code without
// widgets asks for) and every collaborator slot (foundation/colaborador.h: the clock, the end of
// the process, the service manager, the message dialog's window, ...) is filled here. The
// program's main runs it before anything else; the wiring test runs it and finds nothing left
// empty.
#include <string>
#include <vector>

struct TabelaRotinas;

// Fills Tabela and the hooks outside it.
void InstalarZaltor(TabelaRotinas& Tabela);

// What the program needs and finds empty, by name: the table's empty fields, then the hooks
// outside it ("ServidorPerdidoDB", "gloConstrutoresGrupo[DIGMASSA]", "PoolTimersZaltor().AoDisparar",
// ...), then the empty collaborator slots ("colaboradores::Relogio", ...).
std::vector<std::string> PartesNaoInstaladas(const TabelaRotinas& Tabela);
