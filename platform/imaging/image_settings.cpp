/*
 * Turns the single compression number of SaveSettings into the choice each file format
 * understands, and takes the extension from a path. The functions keep no state, so they can be
 * called in any order. A number that means nothing to a format falls back to no compression or is
 * clamped into range, so a bad setting changes the output instead of raising an error.
 */
#include "platform/imaging/image_settings.h"

#include <algorithm>
#include <cctype>

namespace imaging {

TiffCompression TiffCompressionFor(int code) {
  switch (code) {
    case 1:
      return TiffCompression::CcittRle;
    case 2:
      return TiffCompression::Group3OneD;
    case 3:
      return TiffCompression::Group3TwoD;
    case 4:
      return TiffCompression::Group4;
    case 5:
      return TiffCompression::Lzw;
    // Old-style JPEG cannot be written any more; new-style JPEG stands in for it.
    case 6:
    case 7:
      return TiffCompression::Jpeg;
    case 8:
      return TiffCompression::PackBits;
    default:
      return TiffCompression::None;
  }
}

bool NeedsBlackAndWhite(TiffCompression compression) {
  switch (compression) {
    case TiffCompression::CcittRle:
    case TiffCompression::Group3OneD:
    case TiffCompression::Group3TwoD:
    case TiffCompression::Group4:
      return true;
    default:
      return false;
  }
}

// A code that does not suit the image gives None, not a near match: code 2 on a grey page is
// stored uncompressed.
PdfCompression PdfCompressionFor(int code, bool blackAndWhite) {
  switch (code) {
    case 1:
      return blackAndWhite ? PdfCompression::RunLength : PdfCompression::None;
    case 2:
      return blackAndWhite ? PdfCompression::Group4 : PdfCompression::None;
    case 3:
      return blackAndWhite ? PdfCompression::Group3TwoD : PdfCompression::None;
    case 4:
      return blackAndWhite ? PdfCompression::Group3TwoD : PdfCompression::Jpeg;
    case 5:
      return PdfCompression::Lzw;
    default:
      return PdfCompression::None;
  }
}

// Integer division, so 47 gives level 4, and 90 or more gives 9.
int PngLevelFor(int code) { return std::clamp(code / 10, 0, 9); }

int JpegSmoothingFor(int code) { return std::clamp(code, 0, 100); }

std::string ExtensionOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory: "/a.b/page" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

}  // namespace imaging
