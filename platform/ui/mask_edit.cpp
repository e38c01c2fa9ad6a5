#include "platform/ui/mask_edit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <algorithm>

namespace ui {

MaskEdit::MaskEdit(QWidget* parent) : QLineEdit(parent) {}

void MaskEdit::setEditMask(const QString& mascara) {
  const QString atual = maskedText();
  mascaraTexto_ = mascara;
  mascara_ = EditMask(mascara);
  if (mascara_.empty()) {
    QLineEdit::setText(atual);
    return;
  }
  mascara_.setText(atual);
  mostrar(0);
}

QString MaskEdit::maskedText() const { return mascara_.empty() ? QLineEdit::text() : mascara_.text(); }

void MaskEdit::setMaskedText(const QString& texto) {
  if (mascara_.empty()) {
    QLineEdit::setText(texto);
    return;
  }
  mascara_.setText(texto);
  mostrar(0);
}

void MaskEdit::mostrar(int cursor) {
  QLineEdit::setText(mascara_.editText());
  setCursorPosition(std::clamp(cursor, 0, mascara_.size()));
}

void MaskEdit::focusInEvent(QFocusEvent* evento) {
  QLineEdit::focusInEvent(evento);
  if (!mascara_.empty()) setCursorPosition(mascara_.nextEditable(0));
}

void MaskEdit::keyPressEvent(QKeyEvent* evento) {
  if (mascara_.empty() || isReadOnly()) {
    QLineEdit::keyPressEvent(evento);
    return;
  }
  const int cursor = cursorPosition();
  if (evento->key() == Qt::Key_Backspace) {
    mostrar(mascara_.erasePrevious(cursor));
    emit textEdited(editText());
    return;
  }
  if (evento->key() == Qt::Key_Delete) {
    mostrar(mascara_.eraseAt(cursor));
    emit textEdited(editText());
    return;
  }
  if (evento->matches(QKeySequence::Paste)) {
    int pos = cursor;
    for (QChar c : QGuiApplication::clipboard()->text()) {
      const int proxima = mascara_.type(pos, c);
      if (proxima >= 0) pos = proxima;
    }
    mostrar(pos);
    emit textEdited(editText());
    return;
  }
  const QString digitado = evento->text();
  if (digitado.size() == 1 && digitado[0].isPrint() && !(evento->modifiers() & Qt::ControlModifier)) {
    const int proxima = mascara_.type(cursor, digitado[0]);
    if (proxima >= 0) {
      mostrar(proxima);
      emit textEdited(editText());
    }
    return;  // a character that does not fit its place is refused
  }
  QLineEdit::keyPressEvent(evento);  // cursor movement, Tab, Enter and the like
}

}  // namespace ui
