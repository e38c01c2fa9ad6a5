#pragma once
// Putting the station into its role: stand-alone, client of a scan server, local scan server or
// FTP scan server. Inicializar opens the database as the role needs, starts the role's timers,
// probes the web services, loads the rules and shows the first screen, discards what this station
// left unfinished, announces a scan server, starts its FTP server or button box, and asks for the
// login. It runs at the end of the start-up, after every accepted configuration and when the
// connection state changes on the first screen.
#include <functional>
#include <string>

#include "foundation/rotinas.h"

void Inicializar();

// Makes sure tab_config_sistema holds exactly one row and leaves it in gloDBQuery: an empty table
// is restored from "config.bkp" (once) or configured by the operator; several rows are reduced to
// the newest. Ends the program when the table cannot be read or the operator declines.
void CarregarConfiguracao();

// The progress text of the initialisation at p percent.
std::string TextoProgressoEstacao(int Percentual);

// The steps of other parts of the station that the initialisation and the configuration row take.
// The program always runs the real ones; tests put others in their place (estacao_testing).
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

namespace estacao_testing {
// While it lives the initialisation and the configuration row take these steps instead of the
// real ones. A step left empty writes the log line of a routine nobody installed and does nothing;
// without the dialog an empty configuration table ends the program (nothing could ever fill it).
class PassosSubstituidos {
 public:
  explicit PassosSubstituidos(PassosEstacao Passos);
  ~PassosSubstituidos();
  PassosSubstituidos(const PassosSubstituidos&) = delete;
  PassosSubstituidos& operator=(const PassosSubstituidos&) = delete;

 private:
  PassosEstacao anteriores_;
};

// While it lives Inicializar runs Corpo instead of putting the station into its role: for the
// tests of its callers (the start-up, the first screen's connection probe).
class InicializarSubstituido {
 public:
  explicit InicializarSubstituido(std::function<void()> Corpo);
  ~InicializarSubstituido();
  InicializarSubstituido(const InicializarSubstituido&) = delete;
  InicializarSubstituido& operator=(const InicializarSubstituido&) = delete;

 private:
  std::function<void()> anterior_;
};
}  // namespace estacao_testing
