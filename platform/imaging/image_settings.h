#pragma once
// What a page file is written with, and how the station's single compression code reads for each
// file format.
#include <string>

namespace imaging {

// Settings of a page file. `compression` is one code that every format reads in its own way.
struct SaveSettings {
  int dpi = 0;           // horizontal and vertical resolution written into the file; 0 writes none
  int jpegQuality = 75;  // 1 to 100, for JPEG files and JPEG inside TIFF and PDF
  int compression = 0;   // the station's compression code, see the functions below
  // JPEG files (and JPEG inside PDF) with Huffman tables made for the image: about a tenth
  // smaller, for a second pass over the coded image that doubles the coding time. Off, the
  // standard tables every JPEG writer uses by default.
  bool jpegOptimalHuffman = false;
};

// TIFF compression chosen by the code (codes outside 0 to 8 mean none).
enum class TiffCompression { None, CcittRle, Group3OneD, Group3TwoD, Group4, Lzw, Jpeg, PackBits };
TiffCompression TiffCompressionFor(int code);
// Whether a TIFF compression needs a black-and-white image (the CCITT family).
bool NeedsBlackAndWhite(TiffCompression compression);

// PDF compression of the page image (codes outside 0 to 5 mean none). The fax and run-length codes
// apply to black-and-white images only; JPEG does not apply to them.
enum class PdfCompression { None, RunLength, Group4, Group3TwoD, Jpeg, Lzw };
PdfCompression PdfCompressionFor(int code, bool blackAndWhite);

// PNG compression level: the code divided by 10, truncated, kept within 0 to 9.
int PngLevelFor(int code);

// JPEG smoothing factor from the code, kept within 0 to 100.
int JpegSmoothingFor(int code);

// Lower-case extension of a path without its dot ("" when there is none).
std::string ExtensionOf(const std::string& path);

}  // namespace imaging
