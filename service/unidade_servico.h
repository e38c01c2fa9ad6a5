#pragma once
// Registering the watchdog with the user's service manager: the unit file serZaltorQZ.service in
// the user's systemd folder, enabled so that it starts with the user's session.
#include <string>

// The user's unit folder: $XDG_CONFIG_HOME/systemd/user/, else $HOME/.config/systemd/user/.
std::string PastaUnidadesUsuario();
// The unit's text for the service program at Programa.
std::string TextoUnidade(const std::string& Programa);
// A path as one word of an ExecStart line: quoted, with "\", quotes, "%" and "$" escaped.
std::string ArgumentoSystemd(const std::string& Caminho);

// Writes and enables the unit (Instalar) or disables and removes it. False with the reason in Erro.
bool InstalarServico(const std::string& Programa, std::string& Erro);
bool DesinstalarServico(std::string& Erro);
