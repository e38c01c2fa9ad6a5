#pragma once
// Small test pictures of the three page kinds, with a pattern that shows any lost or moved pixel.
#include <QImage>

#include "platform/imaging/image_file.h"

inline QImage SamplePage(imaging::PageKind kind, int dpi = 200, int w = 64, int h = 48) {
  QImage img(w, h, QImage::Format_RGB888);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb((x * 4) & 255, (y * 5) & 255, (x * y) & 255));
  if (kind == imaging::PageKind::Gray) img = img.convertToFormat(QImage::Format_Grayscale8);
  if (kind == imaging::PageKind::BlackAndWhite) {
    QImage bw(w, h, QImage::Format_Mono);
    bw.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) bw.setPixel(x, y, ((x / 3 + y / 5) % 2 == 0 || x == y) ? 1 : 0);
    img = bw;
  }
  img.setDotsPerMeterX(imaging::DotsPerMeter(dpi));
  img.setDotsPerMeterY(imaging::DotsPerMeter(dpi));
  return img;
}

// The picture as comparable grey or colour pixels.
inline QImage Comparable(const QImage& img) {
  return imaging::KindOf(img) == imaging::PageKind::Color ? imaging::AsRgb888(img) : imaging::AsGray8(img);
}
