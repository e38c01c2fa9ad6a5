#pragma once
// Values the main program sets once at start-up and keeps for the whole run: the folders, the
// version, the key phrases, and (through workflow/parametros.h) every setting of the parameter row.
#include <cstdint>
#include <string>

#include "workflow/parametros.h"  // the parameter row and the values of the other modules

// ---- Start-up -----------------------------------------------------------------------------
// The start-up's values; a test resets them with "globaisInicializacao = {};".
struct GlobaisInicializacao {
  std::uint8_t gloVersaoWindows = 0;  // ObterVersaoWindows
  std::string gloDiretorioFTP;        // gloDiretorioDados + "FTP/"
  bool gloInicializando = false;      // true from the first start-up step until the last

  // ---- Rules script -------------------------------------------------------------------------
  // "script.zlt" was read at this start: its first two lines stand at the end of gloScriptBanco.
  bool gloScriptLido = false;
};
inline GlobaisInicializacao globaisInicializacao;
// The names the code uses: each one the member of that name.
[[maybe_unused]] static auto& [gloVersaoWindows, gloDiretorioFTP, gloInicializando, gloScriptLido] =
    globaisInicializacao;
