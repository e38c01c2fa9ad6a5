// Windows bitmap pages: 1-bit and 8-bit with a palette, 24-bit colour; rows bottom-up.
#include <cstdint>

#include "platform/imaging/format_writers.h"
#include "platform/imaging/image_file.h"

namespace imaging::detail {
namespace {

void PutLittleEndian16(std::string& s, uint16_t v) {
  s.push_back(char(v & 0xff));
  s.push_back(char(v >> 8));
}
// Shifting puts the low byte first whatever the machine's own byte order: 54 becomes 36 00 00 00
// in hex.
void PutLittleEndian32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xff));
}

}  // namespace

bool WriteBmp(const QImage& image, const std::string& path, const SaveSettings& settings, std::string* error) {
  const PageKind kind = KindOf(image);
  const QImage img = kind == PageKind::BlackAndWhite ? AsBlackIsOne(image)
                     : kind == PageKind::Gray        ? AsGray8(image)
                                                     : AsRgb888(image);
  const int bits = kind == PageKind::BlackAndWhite ? 1 : kind == PageKind::Gray ? 8 : 24;
  const uint32_t w = img.width(), h = img.height();
  // Rows are padded to a multiple of four bytes: ten pixels at 24 bits are 240 bits, so (240 + 31)
  // / 32 = 7 + 1 = 8 words, or 32 bytes of which 30 hold pixels.
  const uint32_t rowBytes = ((w * bits + 31) / 32) * 4;
  const uint32_t paletteEntries = bits == 1 ? 2 : bits == 8 ? 256 : 0;
  // Both headers and the palette come before the pixels: 62 bytes at 1 bit, 1078 at 8 bits, 54 at
  // 24 bits.
  const uint32_t dataOffset = 14 + 40 + paletteEntries * 4;
  const uint32_t ppm = settings.dpi > 0 ? DotsPerMeter(settings.dpi) : 0;

  std::string out;
  out.reserve(dataOffset + rowBytes * h);
  out += "BM";
  PutLittleEndian32(out, dataOffset + rowBytes * h);
  PutLittleEndian32(out, 0);
  PutLittleEndian32(out, dataOffset);
  PutLittleEndian32(out, 40);
  PutLittleEndian32(out, w);
  // A positive height tells readers that the bottom row comes first, so the row loop below must
  // run upwards.
  PutLittleEndian32(out, h);
  PutLittleEndian16(out, 1);
  PutLittleEndian16(out, bits);
  PutLittleEndian32(out, 0);  // no compression
  PutLittleEndian32(out, rowBytes * h);
  PutLittleEndian32(out, ppm);
  PutLittleEndian32(out, ppm);
  PutLittleEndian32(out, paletteEntries);
  PutLittleEndian32(out, 0);
  if (bits == 1) {
    PutLittleEndian32(out, 0x00ffffff);  // 0: white
    PutLittleEndian32(out, 0x00000000);  // 1: black
  } else if (bits == 8) {
    for (uint32_t i = 0; i < 256; ++i) PutLittleEndian32(out, i | (i << 8) | (i << 16));
  }
  // The buffer is reused for each row; the padding at its end is never written and so stays zero.
  std::string row(rowBytes, '\0');
  for (uint32_t y = h; y-- > 0;) {
    const uchar* src = img.constScanLine(y);
    if (bits == 24) {
      for (uint32_t x = 0; x < w; ++x) {
        // Qt keeps red first in RGB888 while the bitmap wants blue first, so the outer bytes
        // change places.
        row[3 * x] = char(src[3 * x + 2]);
        row[3 * x + 1] = char(src[3 * x + 1]);
        row[3 * x + 2] = char(src[3 * x]);
      }
    } else {
      const uint32_t used = (w * bits + 7) / 8;
      std::copy(src, src + used, row.begin());
    }
    out += row;
  }
  return WriteWholeFile(path, out, error);
}

}  // namespace imaging::detail
