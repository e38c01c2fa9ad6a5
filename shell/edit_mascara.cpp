/*
 * Keeps the edit's value in a list of positions, one per shown character, and treats the widget's
 * text as a drawing of that list. Parsing, filling and typing change posicoes_ first and
 * Redesenhar then rebuilds the text, so a cursor index and a position index mean the same place.
 * DefinirMascara has to come first: it drops any earlier value, and without positions key presses
 * go to the plain line edit.
 */
#include "shell/edit_mascara.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

EditMascara::EditMascara(QWidget* parent) : QLineEdit(parent) {}

void EditMascara::DefinirMascara(const std::string& mascara) {
  posicoes_.clear();
  const auto corte = mascara.find(';');
  // Without a ";" corte is npos and substr takes the whole mask; the literals are then saved and
  // "_" marks unfilled places.
  const std::string forma = mascara.substr(0, corte);
  salvaLiterais_ = true;
  branco_ = '_';
  if (corte != std::string::npos) {
    const std::string resto = mascara.substr(corte + 1);
    // For "99/99;1; " resto is "1; ", so the literals are kept and the blank is a space. An empty
    // field counts as 0.
    salvaLiterais_ = !resto.empty() && resto[0] != '0';
    const auto corte2 = resto.find(';');
    if (corte2 != std::string::npos && corte2 + 1 < resto.size()) branco_ = resto[corte2 + 1];
  }
  for (std::size_t i = 0; i < forma.size(); ++i) {
    const char c = forma[i];
    if (i == 0 && c == '!') continue;
    // The escape consumes the next character, so "\9" is a fixed 9; a backslash at the very end
    // stands for itself.
    if (c == '\\' && i + 1 < forma.size()) {
      posicoes_.push_back({false, forma[++i], 0});
    } else if (c == '9' || c == '0' || c == '#') {
      posicoes_.push_back({true, 0, 0});
    } else {
      posicoes_.push_back({false, c, 0});
    }
  }
  Redesenhar(0);
}

// With 1, 2 and 3 typed into 99/99, the result is "12/3 " when literals are saved and "123" when
// they are not.
std::string EditMascara::Texto() const {
  std::string r;
  for (const auto& p : posicoes_) {
    if (p.digito) {
      if (p.valor)
        r += p.valor;
      else if (salvaLiterais_)
        r += ' ';
    } else if (salvaLiterais_) {
      r += p.literal;
    }
  }
  return r;
}

void EditMascara::DefinirTexto(const std::string& texto) {
  std::size_t i = 0;
  for (auto& p : posicoes_) {
    if (!p.digito) continue;
    while (i < texto.size() && !(texto[i] >= '0' && texto[i] <= '9')) ++i;
    // Non-digits were skipped above, so "12/34" and "1234" fill alike; digits beyond the last
    // place are dropped.
    p.valor = i < texto.size() ? texto[i++] : 0;
  }
  Redesenhar(0);
}

void EditMascara::Redesenhar(int cursor) {
  QString mostrado;
  for (const auto& p : posicoes_) mostrado += QChar(p.digito ? (p.valor ? p.valor : branco_) : p.literal);
  setText(mostrado);
  setCursorPosition(cursor);
}

// Searches from aPartirDe inclusive and answers -1 past either end, so callers may pass -1 or the
// text length.
int EditMascara::PosicaoDigito(int aPartirDe, int passo) const {
  for (int i = aPartirDe; i >= 0 && i < static_cast<int>(posicoes_.size()); i += passo)
    if (posicoes_[i].digito) return i;
  return -1;
}

void EditMascara::keyPressEvent(QKeyEvent* evento) {
  if (posicoes_.empty()) return QLineEdit::keyPressEvent(evento);
  const QString t = evento->text();
  const int cursor = cursorPosition();
  if (evento->key() == Qt::Key_Backspace || evento->key() == Qt::Key_Delete) {
    if (hasSelectedText()) {
      const int ini = selectionStart(), fim = ini + static_cast<int>(selectedText().size());
      for (int i = ini; i < fim && i < static_cast<int>(posicoes_.size()); ++i) posicoes_[i].valor = 0;
      Redesenhar(ini);
      return;
    }
    // Backspace empties the nearest digit place before the cursor, Delete the one at or after it,
    // both passing over literals. The other digits do not shift.
    const int i = evento->key() == Qt::Key_Backspace ? PosicaoDigito(cursor - 1, -1) : PosicaoDigito(cursor, 1);
    if (i >= 0) {
      posicoes_[i].valor = 0;
      Redesenhar(evento->key() == Qt::Key_Backspace ? i : i + 1);
    }
    return;
  }
  if (t.size() == 1 && t[0].isDigit()) {
    int inicio = cursor;
    if (hasSelectedText()) {
      inicio = selectionStart();
      const int fim = inicio + static_cast<int>(selectedText().size());
      for (int i = inicio; i < fim && i < static_cast<int>(posicoes_.size()); ++i) posicoes_[i].valor = 0;
    }
    // Entering selects the whole text, so the first digit typed has just cleared every place and
    // lands in the first one.
    const int i = PosicaoDigito(inicio, 1);
    if (i >= 0) {
      posicoes_[i].valor = static_cast<char>(t[0].toLatin1());
      Redesenhar(i + 1);
    }
    return;
  }
  // Other printable characters have no place in a digit mask; moving keys work as usual.
  if (!t.isEmpty() && t[0].isPrint()) return;
  QLineEdit::keyPressEvent(evento);
}

void EditMascara::focusInEvent(QFocusEvent* evento) {
  QLineEdit::focusInEvent(evento);
  // Deferred to the event loop because the mouse press that gave the focus would otherwise undo
  // the selection afterwards.
  QTimer::singleShot(0, this, [this] { selectAll(); });
}

void EditMascara::mouseReleaseEvent(QMouseEvent* evento) {
  QLineEdit::mouseReleaseEvent(evento);
  if (!hasSelectedText()) selectAll();
}

void EditMascara::focusOutEvent(QFocusEvent* evento) {
  QLineEdit::focusOutEvent(evento);
  // A popup or another window taking the focus (a dialog opened by a handler) is no exit.
  if (evento->reason() == Qt::PopupFocusReason || evento->reason() == Qt::ActiveWindowFocusReason) return;
  emit saiu();
}
