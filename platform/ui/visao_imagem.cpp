/*
 * Keeps one picture and paints it scaled into the frame's contents; AreaImagem works out the place
 * anew at each paint, so a resize leaves no stale geometry.
 */
#include "platform/ui/visao_imagem.h"

#include <QMouseEvent>
#include <QPainter>

namespace ui {

TVisaoImagem::TVisaoImagem(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::NoFrame);
  setAutoFillBackground(true);
}

void TVisaoImagem::DefinirImagem(const QImage& Imagem) {
  imagem_ = Imagem;
  update();
}

QRect TVisaoImagem::AreaImagem() const {
  if (imagem_.isNull()) return {};
  const QRect conteudo = contentsRect();
  QSize tamanho = imagem_.size();
  // Shrinks a larger picture and stretches a smaller one, keeping its proportions.
  tamanho.scale(conteudo.size(), Qt::KeepAspectRatio);
  // Half the spare room goes on each side: a 200x100 picture in a 400x400 area grows to 400x200
  // and starts 100 below the top.
  return {conteudo.x() + (conteudo.width() - tamanho.width()) / 2,
          conteudo.y() + (conteudo.height() - tamanho.height()) / 2, tamanho.width(), tamanho.height()};
}

void TVisaoImagem::paintEvent(QPaintEvent* Evento) {
  QFrame::paintEvent(Evento);
  if (imagem_.isNull()) return;
  QPainter pintor(this);
  pintor.setRenderHint(QPainter::SmoothPixmapTransform);
  pintor.drawImage(AreaImagem(), imagem_);
}

void TVisaoImagem::mouseReleaseEvent(QMouseEvent* Evento) {
  QFrame::mouseReleaseEvent(Evento);
  // Releasing outside the view, after dragging away, is no click.
  if (Evento->button() == Qt::LeftButton && rect().contains(Evento->position().toPoint())) emit clicked();
}

}  // namespace ui
