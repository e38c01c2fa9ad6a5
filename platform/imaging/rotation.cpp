/*
 * Turns the pixels through a Qt transform, then sets the result's resolution explicitly.
 */
#include "platform/imaging/rotation.h"

#include <QTransform>

namespace imaging {

QImage Rotate(const QImage& image, Rotation rotation) {
  // Positive angles turn clockwise because y points down in images.
  const qreal degrees = rotation == Rotation::Left90 ? -90 : rotation == Rotation::Half ? 180 : 90;
  QImage turned = image.transformed(QTransform().rotate(degrees), Qt::FastTransformation);
  // A quarter turn swaps the axes: 300 by 600 dpi becomes 600 by 300.
  if (rotation != Rotation::Half) {
    turned.setDotsPerMeterX(image.dotsPerMeterY());
    turned.setDotsPerMeterY(image.dotsPerMeterX());
  } else {
    turned.setDotsPerMeterX(image.dotsPerMeterX());
    turned.setDotsPerMeterY(image.dotsPerMeterY());
  }
  return turned;
}

}  // namespace imaging
