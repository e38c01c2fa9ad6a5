#pragma once
// An image view: shows one picture either fitted into the view (shrunk or stretched, proportions
// kept) or at a zoom in percent, scrolled by dragging; the wheel zooms by itself. It tells when
// the operator zoomed with the wheel, released the mouse or clicked it.
#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

namespace ui {

class ImageView : public QWidget {
  Q_OBJECT
 public:
  explicit ImageView(QWidget* parent = nullptr);

  void setImage(const QImage& image);
  const QImage& image() const { return image_; }
  bool hasImage() const { return !image_.isNull(); }
  void clear();

  // Fitted mode: the whole picture inside the view. Setting a zoom leaves it.
  void setFitted(bool fitted);
  bool fitted() const { return fitted_; }
  // The zoom in percent (the fitted scale while fitted).
  double zoom() const;
  void setZoom(double percent);

  void setBackground(const QColor& colour);

  // The view's hint text (the page file it shows).
  void setHint(const QString& hint) { hint_ = hint; }
  const QString& hint() const { return hint_; }

 signals:
  void clicked();
  void wheelZoomed(bool towardsSmaller);
  void mouseReleased();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  double fittedScale() const;
  void clampOffset();

  QImage image_;
  bool fitted_ = true;
  double zoom_ = 100.0;
  QPoint offset_;
  QPoint dragStart_;
  QPoint offsetAtDrag_;
  bool dragging_ = false;
  bool moved_ = false;
  QString hint_;
};

}  // namespace ui
