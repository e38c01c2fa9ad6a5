#pragma once
// The watchdog service serZaltorQZ: a systemd user service whose only job is to keep the main
// program running. Every half minute it looks whether the program's main window is there (the
// program's single-instance socket of this user accepts a connection) and, when it is not, waits
// half a minute more and starts the program from the program-files folder.
#include <chrono>
#include <functional>
#include <string>

// The socket the main program's first instance listens on: $XDG_RUNTIME_DIR/TfrmZaltorQZ, else
// the temporary folder ($TMPDIR or /tmp) + "/TfrmZaltorQZ-" + the user id.
std::string SocketJanelaPrincipal();
// True when that socket accepts a connection (nothing is sent).
bool JanelaPrincipalPresente(const std::string& Socket);
// The program the service keeps running: PROGRAMFILES + "/Zaltor/Zaltor".
std::string ProgramaVigiado();

// The pause of the watch loop; false when the service was told to stop (also in mid-pause).
using Dormir = std::function<bool(std::chrono::seconds)>;

class TserZaltorQZ {
 public:
  static constexpr const char* Name = "serZaltorQZ";
  static constexpr const char* DisplayName = "Zaltor QZ";

  // How the loop looks for the window and starts the program; the defaults are the real ones.
  std::function<bool()> JanelaPresente;
  std::function<void()> IniciarPrograma;

  TserZaltorQZ();
  // The service's own copy of the environment look-up: the variable's value, empty when unset;
  // PROGRAMFILES falls back to /opt when unset or empty.
  static void LerVariavelAmbiente(const std::string& Nome, std::string& Valor);
  // Sets the process's priority to normal and reports the service started.
  void ServiceStart(bool& Started);
  // The watch loop, until Pausa answers false.
  void ServiceExecute(const Dormir& Pausa);
};

// The real pause: waits for SIGTERM or SIGINT (which the caller has blocked) at most that long.
bool DormirAteSinal(std::chrono::seconds Duracao);
