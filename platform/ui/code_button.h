#pragma once
// Controls of dialogs built in code: an edit with its label above it and the glyph button.
#include <QLineEdit>
#include <QPushButton>

class QLabel;

namespace ui {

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

}  // namespace ui
