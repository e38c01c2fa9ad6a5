#pragma once
// Short notices that slide in at the bottom-right corner of the screen and disappear by
// themselves, for example after a package was sent. Notices shown together stack upwards, and a
// notice never covers a button of the window it belongs to: it rests above it.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "foundation/colaborador.h"

class QPropertyAnimation;
class QTimer;

// Shows a notice with title Titulo and text Texto; when URL is not empty a click on the notice
// opens it. Resultado ends as "True" (a failure to show is only logged under "MostraPopUp").
// User-interface thread only.
void MostraPopUp(QWidget* Owner, const std::string& ArquivoLog, const std::string& Titulo, const std::string& URL,
                 const std::string& Texto, std::string& Resultado);

// Who opens a clicked notice's address: the desktop's browser in the program (NavegadorDesktop,
// installed with the windows' table by InstalarJanelas).
class Navegador {
 public:
  virtual ~Navegador() = default;
  virtual void Abrir(const std::string& Url) = 0;
};

class NavegadorDesktop final : public Navegador {
 public:
  void Abrir(const std::string& Url) override;
};

namespace colaboradores {
inline Colaborador<::Navegador> Navegador{"Navegador"};
}  // namespace colaboradores

// Where the notice of stack place Lugar (0 the lowest) comes to rest in the screen area Area: at
// its right edge, each place above the one below it, and above every one of Botoes (screen
// rectangles) that it would otherwise cover.
QRect LugarAviso(const QRect& Area, int Lugar, const std::vector<QRect>& Botoes);

// The notice window itself (object name "MSNPopUp").
class JanelaPopUp : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kLargura = 180;
  static constexpr int kAltura = 130;
  static constexpr int kExibicaoMs = 7000;
  static constexpr int kMargem = 4;  // between notices and to the screen's edge

  JanelaPopUp(QWidget* owner, const QString& titulo, const QString& url, const QString& texto);
  ~JanelaPopUp() override;

  // Slides the notice in above the ones already shown and closes it after displayMs.
  void mostrar(int displayMs = kExibicaoMs);

  const QString& url() const { return url_; }
  // Where the notice comes to rest; its place in the stack decides the height.
  QPoint posicaoFinal() const { return posicaoFinal_; }
  int posicaoNaPilha() const { return posicaoNaPilha_; }

 protected:
  // The owner's window shown, moved or resized while the notice is up: the notice takes its place
  // again, away from the window's buttons.
  bool eventFilter(QObject* objeto, QEvent* evento) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void sumir();

  QString url_;
  int posicaoNaPilha_ = -1;
  QPoint posicaoFinal_;
  QTimer* tempo_ = nullptr;
  QPropertyAnimation* animacao_ = nullptr;
};
