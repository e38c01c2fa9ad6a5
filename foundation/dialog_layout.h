#pragma once
// The fixed facts of the message dialog: what each button kind shows and answers, and where the
// buttons go. Pure data and arithmetic, so the layout can be checked without a window.
#include <optional>
#include <string>

#include "foundation/untDialog.h"

struct BotaoDialogoInfo {
  const char* Legenda;  // caption with its "&" accelerator
  const char* Glifo;    // name of its glyph in the image library
  int ResultadoModal;   // modal result the button sets
};

// Table entry of a button kind (codes outside the table answer like bdOk; callers never send them).
const BotaoDialogoInfo& InfoBotaoDialogo(TBotaoDialogo botao);

// The answer text of a modal result ("mrOk", "mrCancel", ...); nothing for 0 or an unknown number.
std::optional<std::string> RespostaResultadoModal(int resultadoModal);

// Picture names by picture code; any code but idInformacao and idPergunta gives the error ones.
struct FigurasIconeDialogo {
  const char* IconeJanela;  // window icon
  const char* Bitmap;       // 24 x 24 picture beside the text
};
FigurasIconeDialogo FigurasDoIcone(int icone);

namespace layout_dialogo {
inline constexpr int LarguraJanela = 353;
inline constexpr int AlturaJanela = 241;
inline constexpr int PassoBotao = 90;
inline constexpr int TopoBotao = 173;
inline constexpr int LarguraBotao = 75;  // the button's default size
inline constexpr int AlturaBotao = 25;
inline constexpr int FiguraEsquerda = 8, FiguraTopo = 10, FiguraLado = 24;
inline constexpr int TextoEsquerda = 40, TextoTopo = 10, TextoLargura = 297, TextoAltura = 151;
}  // namespace layout_dialogo

// Gap between buttons for n of them: (353 - 90 n) / (n + 1), rounded to the nearest integer with
// halves going to the even neighbour.
int FolgaBotoesDialogo(int quantidade);

// Left edge of button i (from 0) of n.
int EsquerdaBotaoDialogo(int indice, int quantidade);

// Integer division rounded to nearest, halves to even; the layout rule of every screen.
int DividirArredondandoParaPar(int numerador, int denominador);
