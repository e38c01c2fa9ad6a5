/*
 * Turns raw scanner frames into one QImage. Add gets the line count from FrameLines and refuses
 * the frame when it is zero; then it either converts a grey or colour frame into image_ at once,
 * or stores a colour plane until the other two arrive. TakeImage hands out image_ if there is one,
 * and otherwise interleaves the three planes into RGB. A page is built one way or the other, never
 * from a mix.
 */
#include "platform/imaging/frame_page.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

namespace imaging {
namespace {

// The image of one grey or colour frame whose layout and lines were checked against its data.
QImage FrameImage(const std::string& data, const FrameLayout& layout, int lines) {
  const std::size_t bpl = std::size_t(layout.bytesPerLine);
  const int width = layout.pixelsPerLine;
  const bool rgb = layout.format == kFrameRgb;
  QImage image;
  if (layout.depth == 1) {
    image = QImage(width, lines, QImage::Format_Mono);
    if (image.isNull()) return image;
    // One-bit grey from a scanner has 1 for black.
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // Scanner rows lie bytesPerLine apart while Qt pads rows by its own rule, so each row is
    // copied separately and only its pixel bytes are taken: 10 pixels need 2 bytes.
    const std::size_t rowBytes = (std::size_t(width) + 7) / 8;
    for (int y = 0; y < lines; ++y) std::memcpy(image.scanLine(y), data.data() + std::size_t(y) * bpl, rowBytes);
  } else if (layout.depth == 8) {
    image = QImage(width, lines, rgb ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    if (image.isNull()) return image;
    const std::size_t rowBytes = std::size_t(width) * (rgb ? 3 : 1);
    for (int y = 0; y < lines; ++y) std::memcpy(image.scanLine(y), data.data() + std::size_t(y) * bpl, rowBytes);
  } else {
    // 16 bits a sample, in the machine's order: the high byte is kept.
    image = QImage(width, lines, rgb ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    if (image.isNull()) return image;
    const std::size_t samples = std::size_t(width) * (rgb ? 3 : 1);
    for (int y = 0; y < lines; ++y) {
      const char* line = data.data() + std::size_t(y) * bpl;
      uchar* row = image.scanLine(y);
      for (std::size_t i = 0; i < samples; ++i) {
        std::uint16_t sample;
        // Copying the two bytes avoids an unaligned read; a sample of 0xABCD is then kept as 0xAB.
        std::memcpy(&sample, line + 2 * i, 2);
        row[i] = uchar(sample >> 8);
      }
    }
  }
  return image;
}

}  // namespace

bool FramePage::Add(const FrameLayout& layout, std::string& data) {
  const std::size_t lines = FrameLines(layout, data.size());
  if (lines == 0 || lines > std::size_t(INT_MAX) || !image_.isNull()) return false;
  if (layout.format == kFrameGray || layout.format == kFrameRgb) {
    if (havePlane_[0] || havePlane_[1] || havePlane_[2]) return false;
    image_ = FrameImage(data, layout, int(lines));
    return !image_.isNull();
  }
  // The difference indexes the plane arrays, so the three plane formats must be consecutive
  // numbers starting at kFrameRed.
  const int plane = layout.format - kFrameRed;
  if (havePlane_[plane]) return false;
  const bool first = !havePlane_[0] && !havePlane_[1] && !havePlane_[2];
  if (first) {
    planeWidth_ = layout.pixelsPerLine;
    planeLines_ = int(lines);
  } else if (layout.pixelsPerLine != planeWidth_ || int(lines) != planeLines_) {
    return false;
  }
  // Nothing is stored until every check has passed, so a refused plane leaves the earlier ones and
  // the caller's data as they were.
  havePlane_[plane] = true;
  planeBytesPerLine_[plane] = layout.bytesPerLine;
  planes_[plane] = std::move(data);
  return true;
}

QImage FramePage::TakeImage() {
  if (!image_.isNull()) return std::exchange(image_, QImage());
  if (!havePlane_[0] || !havePlane_[1] || !havePlane_[2]) return {};
  QImage image(planeWidth_, planeLines_, QImage::Format_RGB888);
  if (image.isNull()) return image;
  for (int y = 0; y < planeLines_; ++y) {
    uchar* row = image.scanLine(y);
    for (int c = 0; c < 3; ++c) {
      const char* src = planes_[c].data() + std::size_t(y) * std::size_t(planeBytesPerLine_[c]);
      // Plane c fills every third byte starting at c: pixel 2 of plane 1 lands in byte 3 * 2 + 1 =
      // 7.
      for (int x = 0; x < planeWidth_; ++x) row[3 * x + c] = uchar(src[x]);
    }
  }
  return image;
}

}  // namespace imaging
