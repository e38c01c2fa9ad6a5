#pragma once
// The operator logged in at this station, kept for the whole session: what the login dialog read,
// what the login decided and the point of sale the operator works for.
#include <string>

// The logged-in operator; a test resets it with "globaisOperador = {};".
struct GlobaisOperador {
  std::string gloUsuario;        // user name typed in the login dialog
  std::string gloSenha;          // password typed in the login dialog, kept for the uploads
  std::string gloCodigoUsuario;  // the operator's code
  std::string gloCodigoPDV;      // the operator's current point of sale
  std::string gloNomePDV;        // its name
  int gloTipoInfPDV = 2;         // how the point of sale was given: 0, 1, or 2 when not given
  bool gloLogado = false;        // an operator is logged in
};
inline GlobaisOperador globaisOperador;
// The names the code uses: each one the member of that name.
[[maybe_unused]] static auto& [gloUsuario, gloSenha, gloCodigoUsuario, gloCodigoPDV, gloNomePDV, gloTipoInfPDV,
                               gloLogado] = globaisOperador;
