#pragma once
// Cancels every login dialog that comes up while it lives, and counts them.
#include <QApplication>
#include <QTimer>

#include "platform/ui/code_button.h"
#include "shell/solicitar_login.h"

class CancelarLogins {
 public:
  CancelarLogins() {
    vigia_.setInterval(10);
    QObject::connect(&vigia_, &QTimer::timeout, [this] {
      if (auto* login = dynamic_cast<TFormLogin*>(QApplication::activeModalWidget())) {
        ++cancelados_;
        login->botaoCancelar()->click();
      }
    });
    vigia_.start();
  }
  int Cancelados() const { return cancelados_; }

 private:
  QTimer vigia_;
  int cancelados_ = 0;
};
