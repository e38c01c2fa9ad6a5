#pragma once
// Putting the station into its role: stand-alone, client of a scan server, local scan server or
// FTP scan server. Inicializar opens the database as the role needs, starts the role's timers,
// probes the web services, loads the rules and shows the first screen, discards what this station
// left unfinished, announces a scan server, starts its FTP server or button box, and asks for the
// login. It runs at the end of the start-up, after every accepted configuration and when the
// connection state changes on the first screen.
#include <string>

// The routines of other parts of the station that the initialisation calls (update check,
// configuration dialog, first screen, tray) are fields of the routine table (rotinas.h).
struct TabelaRotinas;

void Inicializar();

// Makes sure tab_config_sistema holds exactly one row and leaves it in gloDBQuery: an empty table
// is restored from "config.bkp" (once) or configured by the operator; several rows are reduced to
// the newest. Ends the program when the table cannot be read or the operator declines.
void CarregarConfiguracao();

// The progress text of the initialisation at p percent.
std::string TextoProgressoEstacao(int Percentual);

// Puts this module's routines into the routine table (configuration, status and the
// initialisation itself), and the fresh connection probe into the send's routines.
void InstalarInicializacaoEstacao(TabelaRotinas& Tabela);
