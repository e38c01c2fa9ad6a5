#pragma once
// Putting the station into its role: stand-alone, client of a scan server, local scan server or
// FTP scan server. Inicializar opens the database as the role needs, starts the role's timers,
// probes the web services, loads the rules and shows the first screen, discards what this station
// left unfinished, announces a scan server, starts its FTP server or button box, and asks for the
// login. It runs at the end of the start-up, after every accepted configuration and when the
// connection state changes on the first screen.
#include <functional>
#include <string>

// Routines of other parts of the station that the initialisation calls. An empty entry does
// nothing; where an answer is needed the entry's comment gives the default.
struct RotinasEstacao {
  // The FTP server of an FTP scan server.
  std::function<bool()> ServidorFTPAtivo;  // default: false
  std::function<void()> PararServidorFTP;
  std::function<void()> AtivarServidorFTP;
  // The button box of a local scan server: create the port component when missing and load its
  // driver; then switch both lamps off. Each answers whether it worked (default: true).
  std::function<bool()> CarregarDriverCaixa;
  std::function<bool()> ApagarLampadasCaixa;
  // The update check; the argument is the server field (empty on server and stand-alone stations).
  std::function<void(const std::string& CampoServidor)> AtualizarZaltor;
  // The station configuration dialog; answers the dialog's result (default: "mrCancel").
  std::function<std::string()> ConfigurarSistema;
  // The configuration button of the main form (configuration, then a new initialisation).
  std::function<void()> ConfigurarSistemaClick;
  // "config.bkp" in the program folder: write it from the row in gloDBQuery; replay it into the
  // empty table (answers whether it ran, default: false).
  std::function<void()> SalvarConfigBkp;
  std::function<bool()> RestaurarConfigBkp;
  // The first screen: the selection of the history's first entry, the screen built, the layout.
  // The argument is the screen's index in gloTelas.
  std::function<void(int IndiceTela)> MostrarPrimeiraTela;
  // The tray: the click of its left button (asks for the login), then the icon put in the tray.
  std::function<void()> ClicarIconeBandeja;
  std::function<void()> AtivarIconeBandeja;
};
void DefinirRotinasEstacao(RotinasEstacao Rotinas);

void Inicializar();

// Makes sure tab_config_sistema holds exactly one row and leaves it in gloDBQuery: an empty table
// is restored from "config.bkp" (once) or configured by the operator; several rows are reduced to
// the newest. Ends the program when the table cannot be read or the operator declines.
void CarregarConfiguracao();

// The progress text of the initialisation at p percent.
std::string TextoProgressoEstacao(int Percentual);

// Puts this module's routines into the start-up's hooks (configuration, status, colours and the
// initialisation itself).
void InstalarInicializacaoEstacao();
