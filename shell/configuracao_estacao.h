#pragma once
// The station's role and devices as the configuration row (tab_config_sistema) gives them, and the
// flag that the configuration dialog is open. The role flags gloEstacaoIsolada, gloEstacaoServidor
// and gloServidorDB belong to the database layer, gloModoFTP to the parameter row, gloUsarServico
// to the watchdog-service module; they are reached through globais.h.
#include <string>

inline bool gloScannerRede = false;   // con_scaner_rede: client of a scan server
inline std::string gloScanner;        // con_scaner: the station's scanner, or "Nenhum (Rede)"
inline bool gloAguardarEnvio = true;  // con_aguardar_envio: the operator waits for the upload
inline bool gloConfigurando = false;  // the configuration dialog is open (the tray icon stays quiet)
