/*
 * Checks the sizes a frame announces and bounds the data of a page. FrameLines relies on
 * FrameLayoutReadable, which in turn compares the bytes the pixels need with the bytes a line has;
 * PageDataLimit stands apart and works from the resolution and the kind of image alone.
 */
#include "platform/imaging/scan_frame.h"

#include <algorithm>

namespace imaging {
namespace {

constexpr int kHighestResolution = 1200;
constexpr std::uint64_t kLargestSheetWidthInches = 12;
constexpr std::uint64_t kLargestSheetHeightInches = 18;

// The bytes the pixels of one line take, or 0 when the layout is not one the layer reads.
std::uint64_t PixelBytesPerLine(const FrameLayout& layout) {
  if (layout.pixelsPerLine <= 0 || layout.bytesPerLine <= 0) return 0;
  const std::uint64_t width = std::uint64_t(layout.pixelsPerLine);
  switch (layout.format) {
    case kFrameGray:
      // Eight pixels share a byte and a started byte counts whole: 2481 pixels take (2481 + 7) / 8
      // = 311 bytes.
      if (layout.depth == 1) return (width + 7) / 8;
      if (layout.depth == 8) return width;
      if (layout.depth == 16) return 2 * width;
      return 0;
    case kFrameRgb:
      if (layout.depth == 8) return 3 * width;
      if (layout.depth == 16) return 6 * width;
      return 0;
    case kFrameRed:
    case kFrameGreen:
    case kFrameBlue:
      return layout.depth == 8 ? width : 0;
    default:
      return 0;
  }
}

}  // namespace

bool FrameLayoutReadable(const FrameLayout& layout) {
  const std::uint64_t needed = PixelBytesPerLine(layout);
  // Lines may be padded, so more bytes than needed are accepted. Zero marks an unreadable layout
  // and must not pass as a line that fits.
  return needed > 0 && needed <= std::uint64_t(layout.bytesPerLine);
}

std::size_t FrameLines(const FrameLayout& layout, std::size_t size) {
  if (!FrameLayoutReadable(layout)) return 0;
  // The division is by the full line with its padding, and the check above has made sure it is not
  // zero.
  return size / std::size_t(layout.bytesPerLine);
}

std::uint64_t PageDataLimit(int askedDpi, int reportedDpi, PixelType type) {
  int dpi = reportedDpi > 0 ? std::min(reportedDpi, kHighestResolution) : kHighestResolution;
  // The request is applied after the cap, so asking 2400 dpi does count as 2400. Grey at 300 dpi,
  // asked and reported, gives 3600 * 5400 * 2 = 38,880,000 bytes.
  dpi = std::max(dpi, askedDpi);
  const std::uint64_t samples = type == PixelType::Color ? 3 : 1;
  const std::uint64_t d = std::uint64_t(dpi);
  return kLargestSheetWidthInches * d * kLargestSheetHeightInches * d * samples * 2;
}

}  // namespace imaging
