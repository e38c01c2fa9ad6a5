#pragma once
// Putting the station into its role: stand-alone, client of a scan server, local scan server or
// FTP scan server. Inicializar opens the database as the role needs, starts the role's timers,
// probes the web services, loads the rules and shows the first screen, discards what this station
// left unfinished, announces a scan server, starts its FTP server or button box, and asks for the
// login. It runs at the end of the start-up, after every accepted configuration and when the
// connection state changes on the first screen.
#include <string>

#include "foundation/rotinas.h"

// The steps of other parts of the station that the initialisation and the configuration row take.
// A step left empty writes the log line of a routine nobody installed and does nothing.
struct PassosEstacao {
  // The update check of a client station; the argument is the server field.
  Rotina<void(const std::string& CampoServidor)> VerificarAtualizacao{"VerificarAtualizacao"};
  // The station configuration dialog over the main form; answers its result ("mrOk", "mrCancel").
  Rotina<std::string()> Configurar{"Configurar"};
  // The configuration button: the dialog, then a new initialisation when it was accepted.
  Rotina<void()> BotaoConfigurar{"BotaoConfigurar"};
  // The first screen of the history; the argument is the screen's index in gloTelas.
  Rotina<void(int IndiceTela)> PrimeiraTela{"PrimeiraTela"};
  // The tray icon's left click, which asks for the login.
  Rotina<void()> PedirLogin{"PedirLogin"};
};

// The real steps: the update check, the configuration dialog over the main form, the
// configuration button, the first screen and the tray icon's left click.
PassosEstacao PassosEstacaoReais();

// With the real steps.
void Inicializar();
// With the steps Passos, which an initialisation started again from within also takes.
void Inicializar(const PassosEstacao& Passos);

// Makes sure tab_config_sistema holds exactly one row and leaves it in gloDBQuery: an empty table
// is restored from "config.bkp" (once) or configured by the operator; several rows are reduced to
// the newest. Ends the program when the table cannot be read or the operator declines, or when
// Passos has no configuration dialog (nothing could ever fill the table).
void CarregarConfiguracao();
void CarregarConfiguracao(const PassosEstacao& Passos);

// The progress text of the initialisation at p percent.
std::string TextoProgressoEstacao(int Percentual);
