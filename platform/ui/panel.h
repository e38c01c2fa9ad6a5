#pragma once
// A panel with a caption that can be clicked: the main form's status, link and user strips.
#include <QLabel>

namespace ui {

class TPainel : public QLabel {
  Q_OBJECT
 public:
  explicit TPainel(QWidget* parent = nullptr) : QLabel(parent) {}

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* evento) override;
};

}  // namespace ui
