/*
 * Turns raw camera data into QImages and fits a picture onto a canvas of fixed size. The two
 * converters check or decode untouched input and answer with a null image and a reason on failure;
 * the canvas function accepts such a null image and returns plain black.
 */
#include "platform/imaging/webcam_frame.h"

#include <algorithm>
#include <cstring>

#include "platform/imaging/jpeg_check.h"

namespace imaging {

namespace {

uint8_t clip(int v) { return uint8_t(std::clamp(v, 0, 255)); }

}  // namespace

QImage YuyvToImage(const uint8_t* data, size_t size, int width, int height, int bytesPerLine, std::string* error) {
  if (width <= 0 || height <= 0 || width % 2 != 0) {
    *error = "unusable frame size " + std::to_string(width) + "x" + std::to_string(height);
    return {};
  }
  const size_t linha = bytesPerLine > 0 ? size_t(bytesPerLine) : size_t(width) * 2;
  // The last row need not carry its padding: width 4, height 2 and 16 bytes per line need 16 + 8 =
  // 24 bytes.
  if (linha < size_t(width) * 2 || data == nullptr || size < linha * size_t(height - 1) + size_t(width) * 2) {
    *error = "frame data too short";
    return {};
  }
  QImage out(width, height, QImage::Format_RGB888);
  for (int y = 0; y < height; ++y) {
    const uint8_t* s = data + linha * size_t(y);
    // Fetched for each row because QImage pads its rows to four-byte boundaries.
    uint8_t* d = out.scanLine(y);
    for (int x = 0; x < width; x += 2, s += 4) {
      const int u = s[1] - 128;
      const int v = s[3] - 128;
      for (int k = 0; k < 2; ++k) {
        // Coefficients are scaled by 256; adding 128 rounds before the shift. With neutral chroma,
        // luma 16 gives 0 and 235 gives 65390 >> 8 = 255.
        const int c = 298 * (s[k * 2] - 16);
        *d++ = clip((c + 409 * v + 128) >> 8);
        *d++ = clip((c - 100 * u - 208 * v + 128) >> 8);
        *d++ = clip((c + 516 * u + 128) >> 8);
      }
    }
  }
  return out;
}

QImage MjpegToImage(const uint8_t* data, size_t size, std::string* error) {
  std::string aviso;
  QImage out = DecodeJpeg(std::string(reinterpret_cast<const char*>(data), size), &aviso);
  if (out.isNull()) *error = "frame is not a readable JPEG stream";
  return out;
}

QImage CenterOnCanvas(const QImage& picture, int width, int height) {
  QImage canvas(width, height, QImage::Format_RGB32);
  canvas.fill(Qt::black);
  if (picture.isNull()) return canvas;
  const QImage src = picture.convertToFormat(QImage::Format_RGB32);
  // Offset of the picture on the canvas; negative where the picture is larger.
  const int ox = (width - src.width()) / 2;
  // A picture 480 high on a canvas of 288 gives -96, so canvas rows 0 to 287 show picture rows 96
  // to 383.
  const int oy = (height - src.height()) / 2;
  const int x0 = std::max(0, ox);
  const int x1 = std::min(width, ox + src.width());
  for (int y = std::max(0, oy); y < std::min(height, oy + src.height()); ++y) {
    std::memcpy(canvas.scanLine(y) + size_t(x0) * 4, src.constScanLine(y - oy) + size_t(x0 - ox) * 4,
                size_t(x1 - x0) * 4);
  }
  return canvas;
}

}  // namespace imaging
