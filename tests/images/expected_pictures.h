/*
 * Holds the reference table that the zlt02 tests compare the library against and that the contact
 * sheet draws from, in table order. The table is built on the first call and shared from then on,
 * so callers iterate over it without copying it.
 */
#pragma once
// Every picture the screens may ask zlt02 for, with its size and colour depth.
#include <vector>

// A plain aggregate: the table fills it by position, so reordering the fields would change the
// meaning of the rows.
struct FiguraEsperada {
  // Part of the key together with the name, because a name can exist in both kinds: QUESTION is a
  // 16x16 bitmap and also a 24x24 icon.
  bool icone;
  const char* nome;
  // The size is that of the whole bitmap, including all states of a glyph: OK is 32x16 and holds
  // two 16x16 halves. Depth 8 means a palette, and depth 32 carries alpha.
  int largura, altura, bits;
};

inline const std::vector<FiguraEsperada>& FigurasEsperadas() {
  // 53 bitmaps and 7 icons. The count of 60 is asserted in zlt02_test.cpp, so adding or removing a
  // row means changing it there too.
  static const std::vector<FiguraEsperada> figuras{
      {false, "OK", 32, 16, 24},
      {false, "CANCEL", 32, 16, 24},
      {false, "EXIT", 32, 16, 24},
      {false, "ABORT", 32, 16, 24},
      {false, "ALL", 36, 19, 24},
      {false, "IGNORE", 36, 18, 24},
      {false, "NO", 36, 18, 24},
      {false, "RETRY", 36, 18, 24},
      {false, "I", 24, 24, 24},
      {false, "Q", 24, 24, 24},
      {false, "E", 24, 24, 24},
      {false, "PROGRESSO-FUNDO", 425, 120, 24},
      {false, "LOGIN-FUNDO", 281, 243, 24},
      {false, "LOGO-ZALTOR", 198, 60, 24},
      {false, "LOGO-CLIENTE", 462, 60, 24},
      {false, "LOGO-ZALTOR2", 173, 52, 24},
      {false, "AVANCAR", 32, 16, 24},
      {false, "VOLTAR", 32, 16, 24},
      {false, "CONNECT", 32, 16, 24},
      {false, "REPORT", 32, 16, 24},
      {false, "DELETE", 32, 16, 24},
      {false, "OPEN", 32, 16, 24},
      {false, "CLR180GIRAR", 32, 16, 24},
      {false, "CLR90DIR", 32, 16, 24},
      {false, "CLR90ESQ", 32, 16, 24},
      {false, "CLRCONFIRMARENVIO", 32, 16, 24},
      {false, "CLRCONFIRMARALTERACOES", 32, 16, 24},
      {false, "CLRIMPRIMIR", 32, 16, 24},
      {false, "CLRPAGINAANTERIOR", 32, 16, 24},
      {false, "CLRPROXIMAPAGINA", 32, 16, 24},
      {false, "ARROWLEFT_GREEN16_HD", 32, 16, 24},
      {false, "ARROWRIGHT_GREEN16_HD", 32, 16, 24},
      {false, "SCANNER16_HD", 32, 16, 24},
      {false, "DB_REGISTER16_HD", 32, 16, 24},
      {false, "DB_FIND16_HD", 32, 16, 8},
      {false, "GROUP_USER16_H", 16, 16, 8},
      {false, "WEB_FOTO", 24, 24, 24},
      {false, "RELAPAGAR", 24, 24, 24},
      {false, "RELEXPORTAR", 24, 24, 24},
      {false, "RELLIMPAR", 24, 24, 24},
      {false, "RELSAIR", 24, 24, 24},
      {false, "RELVISUALISAR", 24, 24, 24},
      {false, "ERRO", 397, 85, 24},
      {false, "EXPORTA", 16, 16, 24},
      {false, "LIMPAR", 16, 16, 24},
      {false, "VISUALIZAR", 16, 16, 24},
      {false, "CLRMAISBRILHO", 16, 16, 24},
      {false, "CLRMAISCONTRASTE", 16, 16, 24},
      {false, "CLRMENOSBRILHO", 16, 16, 24},
      {false, "CLRMENOSCONTRASTE", 16, 16, 24},
      {false, "QUESTION", 16, 16, 32},
      {false, "RELADICIONAIS", 24, 24, 24},
      {false, "RELATORIO", 24, 24, 24},
      {true, "INFORMATION", 32, 32, 32},
      {true, "QUESTION", 24, 24, 32},
      {true, "ERROR", 16, 16, 32},
      {true, "LOGIN", 32, 32, 32},
      {true, "ZALTOR", 32, 32, 32},
      {true, "ERRO", 32, 32, 32},
      {true, "ESPERA", 32, 32, 32},
  };
  return figuras;
}
