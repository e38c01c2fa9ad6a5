/*
 * Looks up what a dialog button or icon shows and answers, and computes where the buttons stand. A
 * button kind picks a table row, whose modal result RespostaResultadoModal turns into the answer
 * text. The horizontal layout rests on one rounded gap, used before the first button and between
 * neighbours.
 */
#include "foundation/dialog_layout.h"

#include <array>
#include <cstdlib>

namespace {
// Rows are indexed by the numeric value of TBotaoDialogo, so their order must follow that enum.
constexpr std::array<BotaoDialogoInfo, 11> kBotoes{{
    {"&OK", "ok", 1},
    {"&Cancelar", "cancel", 2},
    {"&Abortar", "abort", 3},
    {"&Repetir", "retry", 4},
    {"&Ignorar", "ignore", 5},
    {"&Sim", "ok", 6},
    {"&Não", "no", 7},
    {"&Todos", "all", 8},
    {"Si&m Para Todos", "all", 10},
    {"Nã&o Para Todos", "no", 9},
    {"Sai&r", "exit", 2},
}};
}  // namespace

const BotaoDialogoInfo& InfoBotaoDialogo(TBotaoDialogo botao) {
  const auto indice = static_cast<std::size_t>(botao);
  return indice < kBotoes.size() ? kBotoes[indice] : kBotoes[0];
}

std::optional<std::string> RespostaResultadoModal(int resultadoModal) {
  // Indexed by modal result; slot 0 stays null and is rejected below before a string is built from
  // it.
  static constexpr std::array<const char*, 11> kNomes{nullptr, "mrOk", "mrCancel", "mrAbort",   "mrRetry",   "mrIgnore",
                                                      "mrYes", "mrNo", "mrAll",    "mrNoToAll", "mrYesToAll"};
  if (resultadoModal <= 0 || resultadoModal >= static_cast<int>(kNomes.size())) return std::nullopt;
  return std::string(kNomes[static_cast<std::size_t>(resultadoModal)]);
}

FigurasIconeDialogo FigurasDoIcone(int icone) {
  switch (icone) {
    case idInformacao:
      return {"information", "i"};
    case idPergunta:
      return {"question", "q"};
    default:
      return {"error", "e"};
  }
}

// The denominator must not be zero. Example: 263 / 2 gives 131 rest 1, a tie on an odd quotient,
// so 132.
int DividirArredondandoParaPar(int numerador, int denominador) {
  if (denominador < 0) {
    numerador = -numerador;
    denominador = -denominador;
  }
  // Floor division first, then decide on the remainder, which is in [0, denominador).
  int quociente = numerador / denominador;
  int resto = numerador % denominador;
  // C++ division truncates toward zero; this turns it into a floor. For -7 / 5, quotient -1 rest
  // -2 becomes -2 rest 3, which then rounds up to -1.
  if (resto < 0) {
    --quociente;
    resto += denominador;
  }
  const int dobro = 2 * resto;
  if (dobro > denominador || (dobro == denominador && std::abs(quociente) % 2 == 1)) ++quociente;
  return quociente;
}

int FolgaBotoesDialogo(int quantidade) {
  using namespace layout_dialogo;
  return DividirArredondandoParaPar(LarguraJanela - PassoBotao * quantidade, quantidade + 1);
}

// For two buttons the gap is 173 / 3, rounded to 58, so they start at 58 and 58 + 148 = 206.
int EsquerdaBotaoDialogo(int indice, int quantidade) {
  const int folga = FolgaBotoesDialogo(quantidade);
  return folga + indice * (folga + layout_dialogo::PassoBotao);
}
