#pragma once
// Puts the login and the station configuration into the routine table: the configuration dialog,
// "config.bkp" and the tray click that asks for the login (also what a second start of the
// program asks for).
struct TabelaRotinas;
void InstalarLoginEConfiguracao(TabelaRotinas& Tabela);
