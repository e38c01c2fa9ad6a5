#pragma once
// Small helpers the group modules share: a field of a query row, the wizard's notice and a
// control's background colour.
#include <QColor>
#include <QPalette>
#include <QWidget>
#include <string>

#include "foundation/untDialog.h"
#include "platform/engine/query.h"

// The field's whole number; an empty field counts as 0.
inline int InteiroCampo(const engine::Query& Q, const char* Coluna) {
  const engine::Field f = Q.fieldByName(Coluna);
  return f.isNull() ? 0 : f.asInteger();
}

inline std::string TextoCampo(const engine::Query& Q, const char* Coluna) { return Q.fieldByName(Coluna).asString(); }

// A notice with the caption "Zaltor QZ - Atenção" and an OK button.
inline void AvisoAssistente(const std::string& Texto) {
  std::string resposta;
  MostraDialogo(nullptr, kCaptionAtencao, Texto, {bdOk}, idInformacao, resposta);
}

// The window colour of a control; white without one.
inline QColor CorDeFundo(const QWidget* W) { return W ? W->palette().color(QPalette::Window) : QColor(Qt::white); }
