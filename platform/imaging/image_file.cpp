/*
 * Sorts pages by kind, converts them to the pixel forms the writers accept, and picks a reader or
 * writer by file extension. SaveImage rejects a null image before handing over to a writer in
 * detail; WriteBmp, for one, then calls KindOf and the matching As function. LoadImage uses
 * separate readers for JPEG 2000 and PDF and leaves the rest to Qt.
 */
#include "platform/imaging/image_file.h"

#include <QImageReader>
#include <cmath>

#include "platform/imaging/format_writers.h"

namespace imaging {

PageKind KindOf(const QImage& image) {
  switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
      return PageKind::BlackAndWhite;
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
    case QImage::Format_Alpha8:
      return PageKind::Gray;
    case QImage::Format_Indexed8: {
      // The palette decides, not the pixels: one coloured entry makes the page Color even if no
      // pixel uses it.
      for (QRgb c : image.colorTable())
        if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)) return PageKind::Color;
      return PageKind::Gray;
    }
    default:
      return PageKind::Color;
  }
}

// Pixels and colour table are swapped together, so the picture looks the same. With the table
// {black, white}, index 1 is the lighter one: the bits are inverted and the table becomes {white,
// black}.
QImage AsBlackIsOne(const QImage& image) {
  QImage mono =
      image.format() == QImage::Format_Mono ? image : image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
  const QList<QRgb> table = mono.colorTable();
  const bool indexOneIsBlack = table.size() >= 2 && qGray(table[1]) < qGray(table[0]);
  if (!indexOneIsBlack) {
    // The pixels may still be shared with the caller's image, which must not be inverted.
    mono.detach();
    mono.invertPixels();
    QList<QRgb> swapped = {table.size() > 1 ? table[1] : qRgb(255, 255, 255),
                           table.size() > 0 ? table[0] : qRgb(0, 0, 0)};
    mono.setColorTable(swapped);
  }
  return mono;
}

QImage AsGray8(const QImage& image) {
  return image.format() == QImage::Format_Grayscale8 ? image : image.convertToFormat(QImage::Format_Grayscale8);
}

QImage AsRgb888(const QImage& image) {
  return image.format() == QImage::Format_RGB888 ? image : image.convertToFormat(QImage::Format_RGB888);
}

// Rounding both ways preserves whole dpi values: 300 gives 11811 per metre, and 11811 * 0.0254 =
// 299.9994 rounds back to 300.
int DotsPerMeter(int dpi) { return int(std::lround(dpi / 0.0254)); }
int DpiFromDotsPerMeter(int dotsPerMeter) { return int(std::lround(dotsPerMeter * 0.0254)); }

bool SaveImage(const QImage& image, const std::string& path, const SaveSettings& settings, std::string* error) {
  std::string ignored;
  // From here on the code can write a reason without testing for a null pointer.
  if (!error) error = &ignored;
  if (image.isNull()) {
    *error = "no image to write to " + path;
    return false;
  }
  const std::string ext = ExtensionOf(path);
  if (ext == "jpg" || ext == "jpeg") return detail::WriteJpeg(image, path, settings, error);
  if (ext == "tif" || ext == "tiff") return detail::WriteTiff(image, path, settings, error);
  if (ext == "png") return detail::WritePng(image, path, settings, error);
  if (ext == "bmp") return detail::WriteBmp(image, path, settings, error);
  if (ext == "jp2" || ext == "j2k") return detail::WriteJp2(image, path, settings, error);
  if (ext == "pdf") return detail::WritePdf(image, path, settings, error);
  *error = "unknown image file format: " + path;
  return false;
}

QImage LoadImage(const std::string& path, std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  const std::string ext = ExtensionOf(path);
  if (ext == "jp2" || ext == "j2k") return detail::ReadJp2(path, error);
  if (ext == "pdf") return detail::ReadPdf(path, error);
  // Other extensions are not refused here; Qt decides whether it can read the file.
  QImageReader reader(QString::fromStdString(path));
  QImage image = reader.read();
  if (image.isNull()) *error = "cannot read " + path + ": " + reader.errorString().toStdString();
  return image;
}

}  // namespace imaging
