#pragma once
// Puts the login and the station configuration into the routine table: the configuration dialog,
// the tray click that asks for the login (also what a second start of the program asks for), the
// update check, the first screen and the configuration button.
struct TabelaRotinas;
void InstalarLoginEConfiguracao(TabelaRotinas& Tabela);
