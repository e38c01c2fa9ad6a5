/*
 * Draws one picture scaled by a percent zoom and shifted by an offset, which counts the pixels
 * scrolled into the scaled picture. The setters and mouse handlers change this state and ask for a
 * repaint, and paintEvent only reads it. The scale comes from zoom(), which follows the view's
 * size while fitted and is the stored percent otherwise.
 */
#include "platform/ui/image_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace ui {

namespace {
constexpr double kZoomMinimo = 1.0;
constexpr double kZoomMaximo = 2000.0;
constexpr double kPassoRoda = 1.25;
}  // namespace

ImageView::ImageView(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  setFocusPolicy(Qt::StrongFocus);
}

void ImageView::setImage(const QImage& image) {
  image_ = image;
  offset_ = {};
  clampOffset();
  update();
}

void ImageView::clear() {
  image_ = QImage();
  offset_ = {};
  hint_.clear();
  update();
}

void ImageView::setFitted(bool fitted) {
  fitted_ = fitted;
  offset_ = {};
  update();
}

double ImageView::fittedScale() const {
  if (image_.isNull() || width() <= 0 || height() <= 0) return 1.0;
  // The smaller ratio keeps the whole picture visible: 200x100 in a 400x300 view gives min(2.0,
  // 3.0) = 2.0, so zoom() answers 200.
  return std::min(static_cast<double>(width()) / image_.width(), static_cast<double>(height()) / image_.height());
}

double ImageView::zoom() const { return fitted_ ? fittedScale() * 100.0 : zoom_; }

void ImageView::setZoom(double percent) {
  fitted_ = false;
  // A zoom of 0 shows nothing; the view keeps the value it was given.
  zoom_ = std::clamp(percent, 0.0, kZoomMaximo);
  clampOffset();
  update();
}

void ImageView::setBackground(const QColor& colour) {
  QPalette p = palette();
  p.setColor(QPalette::Window, colour);
  setPalette(p);
}

void ImageView::clampOffset() {
  if (image_.isNull()) {
    offset_ = {};
    return;
  }
  const double escala = zoom() / 100.0;
  const int largura = static_cast<int>(std::lround(image_.width() * escala));
  const int altura = static_cast<int>(std::lround(image_.height() * escala));
  // The offset runs from 0 to the part that does not fit: a picture 1000 pixels wide at 50 percent
  // in a 300 pixel view allows 0 to 200. The inner max keeps the upper bound from falling below 0,
  // which std::clamp does not allow.
  offset_.setX(std::clamp(offset_.x(), 0, std::max(0, largura - width())));
  offset_.setY(std::clamp(offset_.y(), 0, std::max(0, altura - height())));
}

void ImageView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Window));
  if (image_.isNull()) return;
  const double escala = zoom() / 100.0;
  const QSizeF tamanho(image_.width() * escala, image_.height() * escala);
  // A picture smaller than the view stands in its middle.
  const double x = tamanho.width() < width() ? (width() - tamanho.width()) / 2.0 : -offset_.x();
  const double y = tamanho.height() < height() ? (height() - tamanho.height()) / 2.0 : -offset_.y();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF(QPointF(x, y), tamanho), image_);
}

void ImageView::wheelEvent(QWheelEvent* event) {
  if (image_.isNull()) return;
  const bool menor = event->angleDelta().y() < 0;
  const double atual = zoom();
  // Steps from the zoom on show, so a first turn while fitted starts at the fitted scale before
  // setZoom leaves that mode: 100 becomes 125 or 80.
  setZoom(std::clamp(menor ? atual / kPassoRoda : atual * kPassoRoda, kZoomMinimo, kZoomMaximo));
  event->accept();
  emit wheelZoomed(menor);
}

void ImageView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = true;
  moved_ = false;
  dragStart_ = event->position().toPoint();
  offsetAtDrag_ = offset_;
}

void ImageView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  const QPoint delta = event->position().toPoint() - dragStart_;
  // Up to 3 pixels of movement still count as a click. The flag stays set until the next press, so
  // dragging back to the start is no click.
  if (delta.manhattanLength() > 3) moved_ = true;
  // Measured from the press and not from the previous move, so clamping at an edge adds up no
  // error.
  offset_ = offsetAtDrag_ - delta;
  clampOffset();
  update();
}

void ImageView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const bool clique = dragging_ && !moved_ && rect().contains(event->position().toPoint());
  dragging_ = false;
  emit mouseReleased();
  if (clique) emit clicked();
}

}  // namespace ui
