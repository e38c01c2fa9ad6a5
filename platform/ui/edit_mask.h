#pragma once
// Edit masks with the rules the system's forms were written for (not Qt's input masks). A mask
// text has up to three fields separated by ";": the mask, "1" when the text keeps the literal
// characters ("0" drops them), and the character shown in unfilled places ("_" by default).
//
// Mask characters: 0 digit (required), 9 digit, # digit or sign, L letter (required), l letter,
// A letter or digit (required), a letter or digit, C any character (required), c any character;
// > upper case from here on, < lower case, <> neither; \ makes the next character a literal;
// _ stands for a blank; ! puts the blanks of unfilled places in front of the text instead of
// behind it (they are trimmed from that side); every other character is a literal.
#include <QString>
#include <vector>

namespace ui {

class EditMask {
 public:
  EditMask() = default;
  explicit EditMask(const QString& mascara);

  bool empty() const { return posicoes_.empty(); }
  int size() const { return static_cast<int>(posicoes_.size()); }
  bool saveLiterals() const { return salvarLiterais_; }
  QChar blank() const { return branco_; }

  // The text as the edit shows it: literals, typed characters and the blank in unfilled places.
  QString editText() const;
  // The text the form reads: unfilled places as spaces, literals only when the mask keeps them,
  // blanks trimmed behind (or in front with "!").
  QString text() const;
  // Fills the places from a text: characters that match a literal at their place are taken as it;
  // a blank or space leaves the place unfilled; a character that does not fit is skipped.
  void setText(const QString& texto);
  void clear();

  // Puts one typed character at the first editable place from posicao on; answers the place after
  // it, or -1 when the character does not fit there (nothing changes).
  int type(int posicao, QChar caractere);
  // Clears the editable place before posicao (backspace); answers that place, or posicao.
  int erasePrevious(int posicao);
  // Clears the editable place at or after posicao (delete); answers posicao.
  int eraseAt(int posicao);
  // The first editable place at or after posicao; size() when none.
  int nextEditable(int posicao) const;

  // Every required place is filled.
  bool complete() const;
  // Complete, or nothing typed at all.
  bool valid() const;

 private:
  enum class Tipo { Literal, Digito, DigitoSinal, Letra, Alfanumerico, Qualquer };
  enum class Caixa { Nenhuma, Maiusculas, Minusculas };
  struct Posicao {
    Tipo tipo = Tipo::Literal;
    bool obrigatoria = false;
    Caixa caixa = Caixa::Nenhuma;
    QChar literal;
    QChar valor;  // null when unfilled
  };
  bool cabe(const Posicao& p, QChar& c) const;

  std::vector<Posicao> posicoes_;
  bool salvarLiterais_ = true;
  bool brancosNaFrente_ = false;
  QChar branco_ = QLatin1Char('_');
};

}  // namespace ui
