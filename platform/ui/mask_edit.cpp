/*
 * Keeps a line edit and its mask model in step. With a mask, editing keys change the places in
 * mascara_ first, and mostrar then writes the resulting text and cursor to the widget. Without a
 * mask, or when read-only, keys take QLineEdit's own path. The key handler emits textEdited
 * itself, because QLineEdit::setText does not.
 */
#include "platform/ui/mask_edit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>

namespace ui {

MaskEdit::MaskEdit(QWidget* parent) : QLineEdit(parent) {}

void MaskEdit::setEditMask(const QString& mascara) {
  // Read under the old mask before it is replaced, so the entered text carries over to the new
  // one.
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
  // setText emits textChanged at once, and its handler may come back here; a nested call raises
  // the counter, which the outer call compares with its own number.
  const unsigned vez = ++exibicoes_;
  QLineEdit::setText(mascara_.editText());
  // A change handler may have set another text meanwhile; its cursor stands.
  if (vez != exibicoes_) return;
  setCursorPosition(std::clamp(cursor, 0, mascara_.size()));
}

void MaskEdit::focusInEvent(QFocusEvent* evento) {
  QLineEdit::focusInEvent(evento);
  if (!mascara_.empty()) setCursorPosition(mascara_.nextEditable(0));
  // After the click that brought the focus has placed its cursor.
  if (selecionarAoEntrar_) QTimer::singleShot(0, this, [this] { selectAll(); });
}

void MaskEdit::focusOutEvent(QFocusEvent* evento) {
  QLineEdit::focusOutEvent(evento);
  if (evento->reason() == Qt::PopupFocusReason || evento->reason() == Qt::ActiveWindowFocusReason) return;
  emit exited();
}

void MaskEdit::mouseReleaseEvent(QMouseEvent* evento) {
  QLineEdit::mouseReleaseEvent(evento);
  // A part selected by dragging is kept; only a click that leaves no selection takes the whole
  // text.
  if (selecionarAoEntrar_ && !hasSelectedText()) selectAll();
}

// Changes only the model, so the caller has to show the result with mostrar. The shown text has
// one character per place, which lets selection indexes serve as place indexes.
int MaskEdit::apagarSelecao() {
  if (!hasSelectedText()) return cursorPosition();
  const int inicio = selectionStart();
  const int fim = inicio + static_cast<int>(selectedText().size());
  // Literals are passed over, since eraseAt on one would clear the next editable place, possibly
  // outside the selection.
  for (int i = inicio; i < fim; ++i)
    if (mascara_.nextEditable(i) == i) mascara_.eraseAt(i);
  return inicio;
}

void MaskEdit::keyPressEvent(QKeyEvent* evento) {
  if (mascara_.empty() || isReadOnly()) {
    QLineEdit::keyPressEvent(evento);
    return;
  }
  // Returns here so that the single-place erase below does not remove a further place.
  if ((evento->key() == Qt::Key_Backspace || evento->key() == Qt::Key_Delete) && hasSelectedText()) {
    mostrar(apagarSelecao());
    emit textEdited(editText());
    return;
  }
  const bool digitavel = evento->text().size() == 1 && evento->text()[0].isPrint() &&
                         !(evento->modifiers() & Qt::ControlModifier);
  const int cursor = digitavel || evento->matches(QKeySequence::Paste) ? apagarSelecao() : cursorPosition();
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
    // A character that does not fit is dropped and pos stays: with mask 00/00, pasting 12-34
    // places 1 and 2, rejects the dash, then puts 3 and 4 after the slash.
    for (QChar c : QGuiApplication::clipboard()->text()) {
      const int proxima = mascara_.type(pos, c);
      if (proxima >= 0) pos = proxima;
    }
    mostrar(pos);
    emit textEdited(editText());
    return;
  }
  if (digitavel) {
    const int proxima = mascara_.type(cursor, evento->text()[0]);
    if (proxima >= 0) {
      mostrar(proxima);
      emit textEdited(editText());
    } else if (cursor != cursorPosition()) {
      mostrar(cursor);  // the selection was cleared; the character does not fit its place
    }
    return;
  }
  QLineEdit::keyPressEvent(evento);  // cursor movement, Tab, Enter and the like
}

}  // namespace ui
