#pragma once
// The FTP server of an FTP scan server: the networked scanner delivers its pages into the FTP
// folder (gloDiretorioFTP) under the one account of the installation's settings, zaltor.conf:
//
//   [ftp]
//   usuario=zaltor     ; the account's user name, letter case ignored (default "zaltor")
//   senha=...          ; its password, compared exactly (required: no built-in password)
//   porta=21           ; the port to listen on (default 21)
//
// A port below 1024 needs the right to bind it (CAP_NET_BIND_SERVICE for the program, or the
// system's net.ipv4.ip_unprivileged_port_start); otherwise the start fails with its message.
//
// Only plain file names inside the folder are served, and an upload shows under its name only
// once its last byte is written.
#include <string>
#include <vector>

// The address the server listens on: every interface of the station. Tests narrow it to loopback.
inline std::string gloEnderecoEscutaFTP = "0.0.0.0";

bool ServidorFTPAtivo();

// Starts the server on the FTP folder. A failure (no password in the settings, an invalid or busy
// port, no folder) is shown in the system's dialog and logged under "ServidorFTP"; answers whether
// the server runs. Refused logins and failed transfers are logged under the same name.
bool AtivarServidorFTP();

// Stops the server; an upload under way is discarded.
void PararServidorFTP();

// Whether the FTP intake waits for pages now (a scan job of an FTP scan server runs). A page that
// arrives while none is awaited stays in the folder until the next job starts and empties it; it
// is logged when it arrives, and again when it goes.
void DefinirPaginaFTPAguardada(bool Aguardada);

// The files of the FTP folder whose upload is complete and whose extension is Extensao (letter
// case ignored), in name order: what the FTP intake may take, one per tick.
std::vector<std::string> ArquivosRecebidosFTP(const std::string& Extensao);
