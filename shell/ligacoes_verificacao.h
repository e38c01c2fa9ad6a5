#pragma once
// Connects the index-data panel's access list, add buttons, verify button and point-of-sale
// look-up, and the marketing group's chosen action, to the routine table.
struct TabelaRotinas;

void InstalarRotinasVerificacao(TabelaRotinas& Rotinas);
