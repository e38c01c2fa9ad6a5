#pragma once
// A line edit with a digit mask written the way the station's forms write them: "9", "0" and "#"
// are digit places, "\" makes the next character a literal, other characters are literals; after
// the first ";" comes 1 (the text keeps the literals, unfilled places as blanks) or 0 (the text is
// the typed digits only), and after the second ";" the character shown in unfilled places. A
// leading "!" is accepted. Entering or clicking the edit selects its whole text; leaving it for
// another control of the window emits saiu().
#include <QLineEdit>
#include <string>
#include <vector>

class EditMascara : public QLineEdit {
  Q_OBJECT
 public:
  explicit EditMascara(QWidget* parent = nullptr);

  void DefinirMascara(const std::string& mascara);
  // The edit's value as the mask saves it.
  std::string Texto() const;
  // Fills the digit places from the digits of texto, in order; an empty text clears them.
  void DefinirTexto(const std::string& texto);

 signals:
  void saiu();

 protected:
  void keyPressEvent(QKeyEvent* evento) override;
  void focusInEvent(QFocusEvent* evento) override;
  void focusOutEvent(QFocusEvent* evento) override;
  void mouseReleaseEvent(QMouseEvent* evento) override;

 private:
  struct Posicao {
    bool digito = false;
    char literal = 0;
    char valor = 0;  // 0 while unfilled
  };
  void Redesenhar(int cursor);
  int PosicaoDigito(int aPartirDe, int passo) const;

  std::vector<Posicao> posicoes_;
  bool salvaLiterais_ = false;
  char branco_ = '_';
};
