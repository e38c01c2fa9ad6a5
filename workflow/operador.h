#pragma once
// The operator logged in at this station, kept for the whole session: what the login dialog read,
// what the login decided and the point of sale the operator works for.
#include <string>

inline std::string gloUsuario;        // user name typed in the login dialog
inline std::string gloSenha;          // password typed in the login dialog, kept for the uploads
inline std::string gloCodigoUsuario;  // the operator's code
inline std::string gloCodigoPDV;      // the operator's current point of sale
inline std::string gloNomePDV;        // its name
inline int gloTipoInfPDV = 2;         // how the point of sale was given: 0, 1, or 2 when not given
inline bool gloLogado = false;        // an operator is logged in
