#pragma once
// What a scanner's raw frame must look like before its data is used, and how much data one page
// may carry: shared by the scanner layer and its SANE helper process (which links no Qt).
#include <cstddef>
#include <cstdint>

#include "platform/imaging/scan_types.h"

namespace imaging {

// SANE's frame formats (sane/sane.h), as the helper sends them.
constexpr int kFrameGray = 0;
constexpr int kFrameRgb = 1;
constexpr int kFrameRed = 2;
constexpr int kFrameGreen = 3;
constexpr int kFrameBlue = 4;

// The sizes a frame announces.
struct FrameLayout {
  int format = kFrameGray;
  int bytesPerLine = 0;
  int pixelsPerLine = 0;
  int depth = 0;
};

// Whether the layer can read frames of this layout: grey at 1, 8 or 16 bits, colour in one frame
// at 8 or 16 bits, or one colour plane at 8 bits; a positive width whose pixels fit in the bytes
// of a line.
bool FrameLayoutReadable(const FrameLayout& layout);

// The whole lines that `size` bytes of data hold in a frame of this layout: 0 when the layout is
// not readable or the data holds not even one line. Bytes after the last whole line are left out.
std::size_t FrameLines(const FrameLayout& layout, std::size_t size);

// The most data one page may carry: the largest sheet a document scanner takes (12 x 18 inches)
// at the resolution in effect, at two bytes a sample (16 bits) and the samples of the kind of
// image asked (three for colour). The resolution in effect is the one the device reported, never
// counted above 1200 dpi nor below the one asked; 0 for either means not known (counted as
// 1200 dpi). A kind of image never asked counts as colour.
std::uint64_t PageDataLimit(int askedDpi, int reportedDpi, PixelType type);

}  // namespace imaging
