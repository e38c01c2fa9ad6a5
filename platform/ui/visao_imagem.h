#pragma once
// An image view: one picture fitted into the view (never stretched out of proportion) and centred
// on the view's background colour, with a number the owner keeps on it and a click signal.
#include <QFrame>
#include <QImage>

namespace ui {

class TVisaoImagem : public QFrame {
  Q_OBJECT
 public:
  explicit TVisaoImagem(QWidget* parent = nullptr);

  const QImage& Imagem() const { return imagem_; }
  void DefinirImagem(const QImage& Imagem);
  void Limpar() { DefinirImagem(QImage()); }
  // Where the picture is drawn in the view's coordinates (empty without a picture).
  QRect AreaImagem() const;

  int Tag = 0;

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* Evento) override;
  void mouseReleaseEvent(QMouseEvent* Evento) override;

 private:
  QImage imagem_;
};

}  // namespace ui
