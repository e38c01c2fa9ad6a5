#pragma once
// The station's role and devices as the configuration row (tab_config_sistema) gives them, and the
// flag that the configuration dialog is open. The role flags gloEstacaoIsolada, gloEstacaoServidor
// and gloServidorDB belong to the database layer, gloModoFTP to the parameter row, gloUsarServico
// to the watchdog-service module; they are reached through globais.h.
#include <string>

// The station configuration row; a test resets it with "globaisConfiguracaoEstacao = {};".
struct GlobaisConfiguracaoEstacao {
  bool gloScannerRede = false;   // con_scaner_rede: client of a scan server
  std::string gloScanner;        // con_scaner: the station's scanner, or "Nenhum (Rede)"
  bool gloAguardarEnvio = true;  // con_aguardar_envio: the operator waits for the upload
  bool gloConfigurando = false;  // the configuration dialog is open (the tray icon stays quiet)
};
inline GlobaisConfiguracaoEstacao globaisConfiguracaoEstacao;
// The names the code uses: each one the member of that name.
[[maybe_unused]] static auto& [gloScannerRede, gloScanner, gloAguardarEnvio, gloConfigurando] =
    globaisConfiguracaoEstacao;
