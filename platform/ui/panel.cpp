/*
 * Turns a left-button release inside the label into clicked(), after QLabel's own handling.
 */
#include "platform/ui/panel.h"

#include <QMouseEvent>

namespace ui {

void TPainel::mouseReleaseEvent(QMouseEvent* evento) {
  QLabel::mouseReleaseEvent(evento);
  if (evento->button() == Qt::LeftButton && rect().contains(evento->position().toPoint())) emit clicked();
}

}  // namespace ui
