#pragma once
// An edit that follows an edit mask (edit_mask.h): typed characters go to the mask's places one by
// one, literals are stepped over, unfilled places show the mask's blank. Without a mask it is a
// plain line edit. A typed character replaces a selected part of the text; entering or clicking the
// edit can select its whole text; leaving it for another control of the same window emits exited()
// (a popup or another window taking the focus, such as a dialog opened by a handler, is no exit).
#include <QLineEdit>

#include "platform/ui/edit_mask.h"

namespace ui {

class MaskEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit MaskEdit(QWidget* parent = nullptr);

  void setEditMask(const QString& mascara);
  const QString& editMask() const { return mascaraTexto_; }
  // The text the form reads (literals kept or dropped by the mask, blanks trimmed).
  QString maskedText() const;
  void setMaskedText(const QString& texto);
  // The text as shown, with literals and blanks.
  QString editText() const { return QLineEdit::text(); }
  bool complete() const { return mascara_.empty() || mascara_.complete(); }
  bool valid() const { return mascara_.empty() || mascara_.valid(); }
  // Entering the edit (by Tab or a click) selects its whole text.
  void setSelectAllOnEntry(bool selecionar) { selecionarAoEntrar_ = selecionar; }

 signals:
  void exited();

 protected:
  void keyPressEvent(QKeyEvent* evento) override;
  void focusInEvent(QFocusEvent* evento) override;
  void focusOutEvent(QFocusEvent* evento) override;
  void mouseReleaseEvent(QMouseEvent* evento) override;

 private:
  void mostrar(int cursor);
  // Clears the places of the selected text; answers where typing goes on (the cursor without one).
  int apagarSelecao();

  QString mascaraTexto_;
  EditMask mascara_;
  bool selecionarAoEntrar_ = false;
  unsigned exibicoes_ = 0;
};

}  // namespace ui
