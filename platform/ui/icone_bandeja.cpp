#include "platform/ui/icone_bandeja.h"

#include <QSystemTrayIcon>

namespace ui {

namespace {
std::optional<bool> gDisponivel;
}  // namespace

namespace bandeja_testing {
void DefinirDisponivel(std::optional<bool> Disponivel) { gDisponivel = Disponivel; }
}  // namespace bandeja_testing

TIconeBandeja::TIconeBandeja(QObject* parent) : QObject(parent) {}

TIconeBandeja::~TIconeBandeja() = default;  // the system icon is a child

bool TIconeBandeja::Disponivel() {
  if (gDisponivel) return *gDisponivel;
  return QSystemTrayIcon::isSystemTrayAvailable();
}

bool TIconeBandeja::Ativar(const QIcon& Icone, const QString& Dica) {
  if (!Disponivel()) return false;
  dica_ = Dica;
  ativo_ = true;
  if (gDisponivel) return true;  // a test's tray: nothing to draw
  if (icone_ == nullptr) {
    icone_ = new QSystemTrayIcon(this);
    connect(icone_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason motivo) {
      switch (motivo) {
        case QSystemTrayIcon::Trigger:
        case QSystemTrayIcon::DoubleClick:
          Clicar(BotaoIcone::Esquerdo);
          break;
        case QSystemTrayIcon::Context:
          Clicar(BotaoIcone::Direito);
          break;
        case QSystemTrayIcon::MiddleClick:
          Clicar(BotaoIcone::Meio);
          break;
        default:
          break;
      }
    });
  }
  icone_->setIcon(Icone);
  icone_->setToolTip(Dica);
  icone_->show();
  return true;
}

void TIconeBandeja::Desativar() {
  ativo_ = false;
  if (icone_ != nullptr) icone_->hide();
}

void TIconeBandeja::Clicar(BotaoIcone Botao) {
  if (AoClicar) AoClicar(Botao);
}

}  // namespace ui
