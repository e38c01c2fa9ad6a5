// PNG pages through libpng: the compression level and the resolution.
#include <png.h>

#include <cstdio>
#include <filesystem>

#include "platform/imaging/format_writers.h"
#include "platform/imaging/image_file.h"

namespace imaging::detail {
namespace {

// Writes rows already in writer form; kept free of objects with destructors because libpng
// leaves through longjmp on error.
bool WriteRowsPng(FILE* file, const QImage& img, PageKind kind, int level, int dpi) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_compression_level(png, level);
  const int bitDepth = kind == PageKind::BlackAndWhite ? 1 : 8;
  const int colorType = kind == PageKind::Color ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY;
  png_set_IHDR(png, info, img.width(), img.height(), bitDepth, colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (dpi > 0) {
    const png_uint_32 ppm = DotsPerMeter(dpi);
    png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
  }
  png_write_info(png, info);
  // One-bit grey in PNG has 0 for black; the rows hold 1 for black.
  if (kind == PageKind::BlackAndWhite) png_set_invert_mono(png);
  for (int y = 0; y < img.height(); ++y) png_write_row(png, const_cast<png_bytep>(img.constScanLine(y)));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const QImage& image, const std::string& path, const SaveSettings& settings, std::string* error) {
  const PageKind kind = KindOf(image);
  const QImage img = kind == PageKind::BlackAndWhite ? AsBlackIsOne(image)
                     : kind == PageKind::Gray        ? AsGray8(image)
                                                     : AsRgb888(image);
  FILE* file = std::fopen(path.c_str(), "wbe");
  if (!file) {
    *error = "cannot create " + path;
    return false;
  }
  const bool ok = WriteRowsPng(file, img, kind, PngLevelFor(settings.compression), settings.dpi);
  const bool closed = std::fclose(file) == 0;
  if (ok && closed) return true;
  std::error_code ec;
  std::filesystem::remove(path, ec);
  *error = "cannot write " + path;
  return false;
}

}  // namespace imaging::detail
