#pragma once
// Values the index-data screen, its verify button and the marketing group keep between handlers.
#include <string>

inline std::string gloCodigoPromocao;             // the last promotional code typed on the index-data screen
inline bool gloIrregularidadesConsultadas = false;  // the irregular documents were listed completely
inline bool gloInspecaoAprovada = false;            // the on-line inspection answered "ok:"
inline int gloQtdDocumentos = 0;                    // documents the package must carry
inline std::string gloRespostaConsulta;             // the query service's last reply
