#pragma once
// Small helpers the group modules share: a field of a query row, an edit's text, the focus and a
// control's background colour.
#include <QColor>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>
#include <string>

#include "platform/engine/query.h"
#include "platform/ui/mask_edit.h"

// The field's whole number; an empty field counts as 0.
inline int InteiroCampo(const engine::Query& Q, const char* Coluna) {
  const engine::Field f = Q.fieldByName(Coluna);
  return f.isNull() ? 0 : f.asInteger();
}

inline std::string TextoCampo(const engine::Query& Q, const char* Coluna) { return Q.fieldByName(Coluna).asString(); }

// The text of an edit: a masked edit's text as its mask leaves it, a line edit's text; empty for
// anything else and for none.
inline std::string TextoEdit(const QWidget* W) {
  if (const auto* m = qobject_cast<const ui::MaskEdit*>(W)) return m->maskedText().toStdString();
  if (const auto* l = qobject_cast<const QLineEdit*>(W)) return l->text().toStdString();
  return {};
}

// Gives W the focus when it is shown (its windows too) and enabled.
inline void FocarSeVisivel(QWidget* W) {
  if (W && W->isVisible() && W->isEnabled()) W->setFocus();
}

// The window colour of a control; white without one.
inline QColor CorDeFundo(const QWidget* W) { return W ? W->palette().color(QPalette::Window) : QColor(Qt::white); }
