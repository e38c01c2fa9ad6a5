#pragma once
// The station's connection to the client's web services, as the last probe of the version service
// found it. The probe sets both flags; the wizard reads them (groups shown only on-line or only
// off-line, on-line inspection of a package).
#include <string>

inline bool gloConexaoOnline = false;   // the last probe answered "ok:"
inline bool gloInspecaoOnline = false;  // on-line inspection active: the parameter and a good probe

// The initialisation runs again because the connection state changed on the first screen.
inline bool gloReinicializando = false;

// The probe of the version service: gloUrlVersaoExe split at its "?" into the address and the
// form body, posted as a form and answered within kTempoSondagemWEB seconds.
struct SondagemWEB {
  std::string Endereco;
  std::string Corpo;
};
inline constexpr int kTempoSondagemWEB = 2;
inline const std::string kTipoSondagemWEB = "application/x-www-form-urlencoded";
SondagemWEB SondagemConexaoWEB();

// A fresh probe of the version service, whatever an earlier probe found: true when it answers
// "ok:" now. The flags stay as they are. The on-line inspection asks it before it discards a
// package whose upload failed.
bool SondarConexaoWEB();
