#pragma once
// Two stations on one machine, as the demo runs a scan server beside its client: the section
// [estacao] of zaltor.conf may give the station its name ("nome") and the one local address its
// database and FTP servers listen on ("endereco"). A shop's settings have no such section: the
// station is then named after its host and its servers listen on every address.
#include <string>

// The station's name from the settings, in upper case and cut to 15 characters (the length of a
// computer name); empty when the settings give none. Read once per settings file.
std::string NomeEstacaoConfigurado();

// The local address the station's servers listen on; empty: every address.
std::string EnderecoEscutaEstacao();
