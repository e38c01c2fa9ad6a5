#pragma once
// The station's connection to the client's web services, as the last probe of the version service
// found it. The probe sets both flags; the wizard reads them (groups shown only on-line or only
// off-line, on-line inspection of a package).
inline bool gloConexaoOnline = false;   // the last probe answered "ok:"
inline bool gloInspecaoOnline = false;  // on-line inspection active: the parameter and a good probe

// The initialisation runs again because the connection state changed on the first screen.
inline bool gloReinicializando = false;
