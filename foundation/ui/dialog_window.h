#pragma once
// The message dialog's window, built in code: picture, text box and one button per listed kind.
// MostraDialogo shows it modally; tests build it directly to look at its layout and press buttons.
#include <QDialog>
#include <QIcon>
#include <QPixmap>
#include <functional>
#include <string>
#include <vector>

#include "foundation/untDialog.h"

class QLabel;
class QPushButton;
class QTextEdit;

// Where the window takes its pictures from. Each source answers an empty picture when it has none
// (library missing, name absent); the window then shows that control without a picture.
struct FontesFigurasDialogo {
  std::function<QIcon(const std::string& nome)> IconeJanela;
  std::function<QPixmap(const std::string& nome)> Figura;  // already transparent
  std::function<QIcon(const std::string& nome)> Glifo;     // normal and disabled images
};

// One button of the message dialog, owned by Form: Caption at (Left, Top) in the button's default
// size, the glyph the button table names for that caption (none for another caption or when the
// library has none) and AoClicar run on each click.
QPushButton* CriaBotaoDialogo(QWidget* Form, const std::string& Caption, int Left, int Top,
                              const FontesFigurasDialogo& Biblioteca, std::function<void()> AoClicar);

class JanelaDialogo : public QDialog {
 public:
  JanelaDialogo(QWidget* owner, const PedidoDialogo& pedido, const FontesFigurasDialogo& fontes);

  const std::vector<QPushButton*>& botoes() const { return botoes_; }
  QLabel* figura() const { return figura_; }
  QTextEdit* texto() const { return texto_; }

 protected:
  // The close box answers like a cancel button; Escape does nothing (no button is a cancel one).
  void closeEvent(QCloseEvent* evento) override;
  void keyPressEvent(QKeyEvent* evento) override;
  // 353 x 241 (taller for a long text) is the outer size, frame included: once the window system
  // has put its frame around the window, the inside shrinks by it.
  void showEvent(QShowEvent* evento) override;

 private:
  // A text longer than the box makes the box, and the window under it, taller by as much as the
  // screen allows; the buttons move down with them.
  void acomodarTexto();

  int alturaExtra_ = 0;
  std::vector<QPushButton*> botoes_;
  QLabel* figura_ = nullptr;
  QTextEdit* texto_ = nullptr;
};
