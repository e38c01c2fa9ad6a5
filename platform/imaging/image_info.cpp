/*
 * Finds the pixel size and resolution of a page file without decoding its pixels. ReadImageInfo
 * clears the result, then chooses a parser by extension; TIFF is opened by path through libtiff,
 * while the other formats are read whole into memory and parsed there. Each parser converts the
 * file's own unit to dots per inch. Where a file gives no usable resolution, the JPEG, TIFF, PNG
 * and PDF parsers leave the cleared values and still succeed.
 */
#include "platform/imaging/image_info.h"

#include <jpeglib.h>
#include <tiffio.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <regex>

#include "platform/imaging/format_writers.h"
#include "platform/imaging/image_settings.h"

namespace imaging {
namespace {

// The caller must make sure that four bytes exist at this offset. The cast to uint8_t comes first
// because a signed char of 0x80 or more would otherwise spread its sign into the higher bits.
uint32_t Big32(const std::string& b, size_t at) {
  return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) | (uint32_t(uint8_t(b[at + 2])) << 8) |
         uint32_t(uint8_t(b[at + 3]));
}
uint32_t Little32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | (uint32_t(uint8_t(b[at + 1])) << 8) | (uint32_t(uint8_t(b[at + 2])) << 16) |
         (uint32_t(uint8_t(b[at + 3])) << 24);
}
int PerMetreToDpi(double perMetre) { return int(std::lround(perMetre * 0.0254)); }
// Rounding recovers the usual value: 118 per centimetre is 299.72, so 300 dpi.
int PerCmToDpi(double perCm) { return int(std::lround(perCm * 2.54)); }

// The library's struct must stay the first member: JpegErrorExit casts the pointer to it back to
// JpegError to reach the jump buffer.
struct JpegError {
  jpeg_error_mgr pub;
  jmp_buf jump;
};
// libjpeg does not expect this handler to return, and its default one ends the process; the jump
// goes back into JpegInfo instead.
void JpegErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }

bool JpegInfo(const std::string& b, ImageInfo* info) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegErrorExit;
  err.pub.emit_message = [](j_common_ptr, int) {};
  // The jump target must be set before the first libjpeg call that can fail. An error in the
  // header comes back here with a nonzero value, and the decoder is released.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(b.data()), b.size());
  jpeg_read_header(&cinfo, TRUE);
  info->width = int(cinfo.image_width);
  info->height = int(cinfo.image_height);
  // Unit 1 is dots per inch and 2 dots per centimetre; with 0 the densities give only an aspect
  // ratio, so no resolution is taken.
  if (cinfo.density_unit == 1) {
    info->dpiX = cinfo.X_density;
    info->dpiY = cinfo.Y_density;
  } else if (cinfo.density_unit == 2) {
    info->dpiX = PerCmToDpi(cinfo.X_density);
    info->dpiY = PerCmToDpi(cinfo.Y_density);
  }
  jpeg_destroy_decompress(&cinfo);
  return true;
}

bool TiffInfo(const std::string& path, ImageInfo* info) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return false;
  uint32_t w = 0, h = 0;
  float xres = 0, yres = 0;
  uint16_t unit = RESUNIT_INCH;
  const bool ok = TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  if (ok) {
    info->width = int(w);
    info->height = int(h);
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres) && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres)) {
      // Any unit other than centimetres is taken as dots per inch.
      info->dpiX = unit == RESUNIT_CENTIMETER ? PerCmToDpi(xres) : int(std::lround(xres));
      info->dpiY = unit == RESUNIT_CENTIMETER ? PerCmToDpi(yres) : int(std::lround(yres));
    }
  }
  TIFFClose(tif);
  return ok;
}

bool PngInfo(const std::string& b, ImageInfo* info) {
  // 33 bytes are the 8-byte signature and the complete IHDR chunk, so the two size reads below
  // stay inside the data.
  if (b.size() < 33 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || b.compare(12, 4, "IHDR") != 0) return false;
  info->width = int(Big32(b, 16));
  info->height = int(Big32(b, 20));
  size_t at = 8;
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, hence the 12. IHDR
  // at 8 with 13 data bytes leads to the next chunk at 33. The search can end at IDAT because pHYs
  // must come before it.
  while (at + 12 <= b.size()) {
    const uint32_t length = Big32(b, at);
    const std::string type = b.substr(at + 4, 4);
    if (type == "pHYs" && length >= 9 && at + 8 + 9 <= b.size() && b[at + 16] == 1) {
      info->dpiX = PerMetreToDpi(Big32(b, at + 8));
      info->dpiY = PerMetreToDpi(Big32(b, at + 12));
    }
    if (type == "IDAT" || type == "IEND") break;
    at += 12 + size_t(length);
  }
  return true;
}

bool BmpInfo(const std::string& b, ImageInfo* info) {
  if (b.size() < 54 || b.compare(0, 2, "BM") != 0) return false;
  info->width = int(Little32(b, 18));
  // A negative height marks rows stored top-down; only its size matters here.
  info->height = std::abs(int(Little32(b, 22)));
  info->dpiX = PerMetreToDpi(Little32(b, 38));
  info->dpiY = PerMetreToDpi(Little32(b, 42));
  return true;
}

bool PdfInfo(const std::string& b, ImageInfo* info) {
  static const std::regex mediaBox(R"(/MediaBox\s*\[\s*[-\d.]+\s+[-\d.]+\s+([\d.]+)\s+([\d.]+)\s*\])");
  // Height must directly follow Width, and the search does not cross a '>', so both numbers come
  // from the image's own dictionary.
  static const std::regex width(R"(/Subtype\s*/Image[^>]*?/Width\s+(\d+)\s*/Height\s+(\d+))");
  std::smatch page, image;
  // Only the dictionaries are searched: the header part of the file before the image data.
  const size_t data = b.find("stream");
  const std::string head = data == std::string::npos ? b : b.substr(0, data);
  if (!std::regex_search(head, page, mediaBox) || !std::regex_search(head, image, width)) return false;
  info->width = std::stoi(image[1]);
  info->height = std::stoi(image[2]);
  const double wPoints = std::stod(page[1]), hPoints = std::stod(page[2]);
  if (wPoints > 0 && hPoints > 0) {
    // A point is 1/72 inch: 2480 pixels across 595.2 points give 2480 * 72 / 595.2 = 300 dpi.
    info->dpiX = int(std::lround(info->width * 72.0 / wPoints));
    info->dpiY = int(std::lround(info->height * 72.0 / hPoints));
  }
  return true;
}

}  // namespace

bool ReadImageInfo(const std::string& path, ImageInfo* info) {
  *info = {};
  const std::string ext = ExtensionOf(path);
  if (ext == "tif" || ext == "tiff") return TiffInfo(path, info);
  std::string bytes;
  if (!detail::ReadWholeFile(path, &bytes)) return false;
  if (ext == "jpg" || ext == "jpeg") return JpegInfo(bytes, info);
  if (ext == "png") return PngInfo(bytes, info);
  if (ext == "bmp") return BmpInfo(bytes, info);
  if (ext == "jp2" || ext == "j2k")
    return detail::Jp2Header(bytes, &info->width, &info->height, &info->dpiX, &info->dpiY);
  if (ext == "pdf") return PdfInfo(bytes, info);
  return false;
}

}  // namespace imaging
