/*
 * Keeps a label just above its edit by moving it whenever the edit moves, and sets up a button
 * with a default size.
 */
#include "platform/ui/code_button.h"

#include <QLabel>

namespace ui {

// The label is the edit's sibling: as a child it would be clipped to the edit's own rectangle.
TLabeledEdit::TLabeledEdit(QWidget* parent) : QLineEdit(parent), rotulo_(new QLabel(parent)) {
  rotulo_->setBuddy(this);
}

void TLabeledEdit::moveEvent(QMoveEvent* evento) {
  QLineEdit::moveEvent(evento);
  posicionarRotulo();
}

void TLabeledEdit::posicionarRotulo() { rotulo_->move(x(), y() - rotulo_->height() - kEspacoRotulo); }

TLMDButton::TLMDButton(QWidget* parent) : QPushButton(parent) {
  resize(kLarguraPadrao, kAlturaPadrao);
  // A push button in a dialog is otherwise auto-default and could be triggered by Enter.
  setAutoDefault(false);
}

}  // namespace ui
