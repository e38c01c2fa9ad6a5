#pragma once
// The tray icon: a picture with a hint in the desktop's notification area, reporting its clicks.
// Desktops without a tray (and the offscreen and virtual displays of the tests) have none: the
// icon then reports that it is not available and its caller keeps the main window reachable.
#include <QIcon>
#include <QObject>
#include <QString>
#include <functional>

class QSystemTrayIcon;

namespace ui {

enum class BotaoIcone { Esquerdo, Direito, Meio };

// Whether the desktop has a tray, as the desktop answers.
bool BandejaNoDesktop();

class TIconeBandeja : public QObject {
 public:
  // TemBandeja answers whether the desktop has a tray.
  explicit TIconeBandeja(QObject* parent = nullptr, std::function<bool()> TemBandeja = BandejaNoDesktop);
  ~TIconeBandeja() override;

  // Whether the desktop has a tray now.
  bool Disponivel() const;

  // Shows the icon with its hint; false (and nothing shown) where there is no tray.
  bool Ativar(const QIcon& Icone, const QString& Dica);
  void Desativar();
  bool Ativo() const { return ativo_; }
  QString Dica() const { return dica_; }

  // A click on the icon, with its button.
  std::function<void(BotaoIcone)> AoClicar;
  // What a test or the desktop reports as a click.
  void Clicar(BotaoIcone Botao);

 private:
  std::function<bool()> temBandeja_;
  QSystemTrayIcon* icone_ = nullptr;
  bool ativo_ = false;
  QString dica_;
};

}  // namespace ui
