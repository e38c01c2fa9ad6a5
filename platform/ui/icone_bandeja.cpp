/*
 * Wraps a system tray icon that is built on the first successful activation and afterwards hidden
 * and shown again rather than rebuilt. Desktop activations are translated to a button and pass
 * through the same Clicar that callers can use, so both reach the one AoClicar handler.
 */
#include "platform/ui/icone_bandeja.h"

#include <QSystemTrayIcon>
#include <utility>

namespace ui {

bool BandejaNoDesktop() { return QSystemTrayIcon::isSystemTrayAvailable(); }

TIconeBandeja::TIconeBandeja(QObject* parent, std::function<bool()> TemBandeja)
    : QObject(parent), temBandeja_(std::move(TemBandeja)) {}

TIconeBandeja::~TIconeBandeja() = default;  // the system icon is a child

bool TIconeBandeja::Disponivel() const { return temBandeja_(); }

bool TIconeBandeja::Ativar(const QIcon& Icone, const QString& Dica) {
  if (!Disponivel()) return false;
  dica_ = Dica;
  ativo_ = true;
  // Built and connected only once; connecting again on a later activation would report each click
  // twice.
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
  // An empty std::function throws when called, so a click without a handler is dropped.
  if (AoClicar) AoClicar(Botao);
}

}  // namespace ui
