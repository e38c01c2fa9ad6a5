/*
 * Emits clicked for a left-button release inside the label; dragging off cancels it.
 */
#include "painel.h"

#include <QMouseEvent>

void TPainel::mouseReleaseEvent(QMouseEvent* evento) {
  QLabel::mouseReleaseEvent(evento);
  if (evento->button() == Qt::LeftButton && rect().contains(evento->position().toPoint())) emit clicked();
}
