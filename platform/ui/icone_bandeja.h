#pragma once
// The tray icon: a picture with a hint in the desktop's notification area, reporting its clicks.
// Desktops without a tray (and the offscreen and virtual displays of the tests) have none: the
// icon then reports that it is not available and its caller keeps the main window reachable.
#include <QIcon>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QSystemTrayIcon;

namespace ui {

enum class BotaoIcone { Esquerdo, Direito, Meio };

class TIconeBandeja : public QObject {
 public:
  explicit TIconeBandeja(QObject* parent = nullptr);
  ~TIconeBandeja() override;

  // Whether the desktop has a tray (a test may decide it, see bandeja_testing).
  static bool Disponivel();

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
  QSystemTrayIcon* icone_ = nullptr;
  bool ativo_ = false;
  QString dica_;
};

namespace bandeja_testing {
// Forces the answer of Disponivel (nullopt: ask the desktop). An icon activated while it is forced
// on is only marked active: nothing is drawn.
void DefinirDisponivel(std::optional<bool> Disponivel);
}  // namespace bandeja_testing

}  // namespace ui
