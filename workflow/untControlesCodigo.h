#pragma once
// Controls of dialogs built in code, one at a time, and the two click handlers that close such a
// dialog with a modal result.
#include <QLineEdit>
#include <QPushButton>
#include <string>

class QLabel;

// Kinds of control CriarControle adds.
enum TTipoControle : int {
  tcEditRotulado = 0,  // an edit with its caption as a label above it
  tcListaDominio = 1,  // a label and under it a list holding this computer's domain
  tcBotao = 2,         // a button with a glyph that closes its dialog
};

// An edit with a label above it, three pixels apart; the label moves with the edit.
class TLabeledEdit : public QLineEdit {
  Q_OBJECT
 public:
  static constexpr int kEspacoRotulo = 3;
  explicit TLabeledEdit(QWidget* parent);
  QLabel* EditLabel() const { return rotulo_; }
  // Puts the label back above the edit (after its size changed).
  void posicionarRotulo();

 protected:
  void moveEvent(QMoveEvent* evento) override;

 private:
  QLabel* rotulo_ = nullptr;
};

// The button of code-built dialogs: normal and disabled glyph images, default size 75 x 25.
class TLMDButton : public QPushButton {
  Q_OBJECT
 public:
  static constexpr int kLarguraPadrao = 75;
  static constexpr int kAlturaPadrao = 25;
  explicit TLMDButton(QWidget* parent);
};

// Adds one control of kind Tipo to Form and answers it (the edit, the list or the button).
//  0: TLabeledEdit with Caption as its label, at Left/Top, Width wide, its natural height; upper
//     case when Maiusculas; "#" for every typed character when Senha.
//  1: a label with Caption at Left/Top and under it a list-only drop-down of Width holding one
//     item, the domain of this computer's first address (upper case when Maiusculas).
//  2: a TLMDButton with Caption and the glyph Glifo of the image library (none when missing) at
//     Left/Top, default size; the default button when Padrao; a click closes the dialog with OK
//     when BotaoOk, else with Cancel.
QWidget* CriarControle(QWidget* Form, int Tipo, const std::string& Caption, const std::string& Glifo, int Left, int Top,
                       int Width, bool Maiusculas, bool Senha, bool BotaoOk, bool Padrao);

// Modal results the two handlers set (the numbers the answers "mrOk" and "mrCancel" stand for).
inline constexpr int kResultadoOk = 1;
inline constexpr int kResultadoCancelar = 2;

// When Sender is a TLMDButton placed directly on a dialog window, closes that dialog with OK
// (BotaoOkClick) or Cancel (BotaoCancelarClick); anything else is left alone.
void BotaoOkClick(QObject* Sender);
void BotaoCancelarClick(QObject* Sender);
