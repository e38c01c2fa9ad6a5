// TIFF pages through libtiff, and single-strip coding in memory for the PDF writer.
#include <tiffio.h>

#include <cstring>
#include <filesystem>

#include "platform/imaging/format_writers.h"
#include "platform/imaging/image_file.h"

namespace imaging::detail {
namespace {

// Both Group 3 forms share one libtiff code; WriteRows tells them apart through the GROUP3OPTIONS
// tag.
int LibtiffCompression(TiffCompression c) {
  switch (c) {
    case TiffCompression::CcittRle:
      return COMPRESSION_CCITTRLE;
    case TiffCompression::Group3OneD:
    case TiffCompression::Group3TwoD:
      return COMPRESSION_CCITTFAX3;
    case TiffCompression::Group4:
      return COMPRESSION_CCITTFAX4;
    case TiffCompression::Lzw:
      return COMPRESSION_LZW;
    case TiffCompression::Jpeg:
      return COMPRESSION_JPEG;
    case TiffCompression::PackBits:
      return COMPRESSION_PACKBITS;
    case TiffCompression::None:
      break;
  }
  return COMPRESSION_NONE;
}

// libtiff reports through global handlers; the last error text is kept per thread.
thread_local std::string tLastError;
// Runs inside the failing libtiff call, on the caller's thread, so that caller finds its own text
// in tLastError. Text beyond 511 characters is cut by vsnprintf.
void KeepError(const char* module, const char* fmt, va_list ap) {
  char text[512];
  std::vsnprintf(text, sizeof text, fmt, ap);
  tLastError = std::string(module ? module : "libtiff") + ": " + text;
}
// Replaces libtiff's default handler, which prints to stderr, and keeps warnings from overwriting
// an error text.
void IgnoreWarning(const char*, const char*, va_list) {}

struct Handlers {
  Handlers() {
    TIFFSetErrorHandler(KeepError);
    TIFFSetWarningHandler(IgnoreWarning);
  }
};
// A local static is initialised once even when several threads arrive together. The handlers are
// global to libtiff, so they apply to its other uses in the process too.
void InstallHandlers() { static Handlers handlers; }

// Writes the directory and rows of an image already in writer form into an open TIFF.
bool WriteRows(TIFF* tif, const QImage& img, PageKind kind, TiffCompression compression, int dpi, int jpegQuality,
               uint32_t rowsPerStrip) {
  // The image must already match `kind`: one bit a pixel, 8-bit grey or 24-bit RGB, since the rows
  // are passed on as they lie. The caller finishes the file, with a directory in WriteTiff and
  // just a flush of the data in EncodeStrip.
  const uint32_t w = img.width(), h = img.height();
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // The compression has to be set before the Group 3 and JPEG tags further down, because libtiff
  // knows those tags only once their codec is chosen.
  TIFFSetField(tif, TIFFTAG_COMPRESSION, LibtiffCompression(compression));
  if (kind == PageKind::BlackAndWhite) {
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    // Zero bits are white here, so the rows must carry black as 1.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    if (compression == TiffCompression::Group3TwoD)
      TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_2DENCODING);
    else if (compression == TiffCompression::Group3OneD)
      TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, 0);
  } else {
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, kind == PageKind::Color ? 3 : 1);
    if (kind == PageKind::Color && compression == TiffCompression::Jpeg) {
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    } else {
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, kind == PageKind::Color ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    }
  }
  if (compression == TiffCompression::Jpeg) {
    TIFFSetField(tif, TIFFTAG_JPEGQUALITY, std::clamp(jpegQuality, 1, 100));
    // The rows are RGB while the file stores YCbCr; this mode makes libtiff convert between them.
    // Without it the codec would take the RGB bytes for YCbCr samples.
    if (kind == PageKind::Color) TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  }
  if (dpi > 0) {
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(dpi));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(dpi));
  }
  // A rowsPerStrip of 0 leaves the choice to libtiff, which works it out from the size of a row,
  // so width, depth and samples must be set by now.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip ? rowsPerStrip : TIFFDefaultStripSize(tif, 0));
  for (uint32_t y = 0; y < h; ++y) {
    if (TIFFWriteScanline(tif, const_cast<uchar*>(img.constScanLine(y)), y, 0) < 0) return false;
  }
  return true;
}

// A TIFF held in memory, for coding one strip.
struct MemoryFile {
  // The whole file as written so far; `pos` is where the next read or write starts, and may lie
  // beyond the end after a seek.
  std::string data;
  toff_t pos = 0;
};
tmsize_t MemRead(thandle_t h, void* buf, tmsize_t size) {
  auto* m = static_cast<MemoryFile*>(h);
  if (m->pos >= m->data.size()) return 0;
  // Near the end fewer bytes than asked are returned, as read() does on a file.
  const tmsize_t n = std::min<tmsize_t>(size, m->data.size() - m->pos);
  std::memcpy(buf, m->data.data() + m->pos, n);
  m->pos += n;
  return n;
}
tmsize_t MemWrite(thandle_t h, void* buf, tmsize_t size) {
  auto* m = static_cast<MemoryFile*>(h);
  // Writing past the end grows the data, and resize fills any gap left by a seek with zero bytes.
  // Writing inside it overwrites in place, as libtiff does when it goes back to patch the header.
  if (m->pos + size > m->data.size()) m->data.resize(m->pos + size);
  std::memcpy(m->data.data() + m->pos, buf, size);
  m->pos += size;
  return size;
}
toff_t MemSeek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<MemoryFile*>(h);
  if (whence == SEEK_SET)
    m->pos = off;
  else if (whence == SEEK_CUR)
    m->pos += off;
  else
    m->pos = m->data.size() + off;
  return m->pos;
}
// Nothing is released: the MemoryFile belongs to the caller and outlives TIFFClose, which lets
// DecodeFaxStrip open the same bytes again.
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) { return static_cast<MemoryFile*>(h)->data.size(); }
// Zero means no mapping is available, so libtiff reads through MemRead instead.
int MemMap(thandle_t, void**, toff_t*) { return 0; }
void MemUnmap(thandle_t, void*, toff_t) {}

}  // namespace

bool WriteTiff(const QImage& image, const std::string& path, const SaveSettings& settings, std::string* error) {
  InstallHandlers();
  TiffCompression compression = TiffCompressionFor(settings.compression);
  // The kind decides both the fallback below and the conversion after it. A code that is neither
  // JPEG nor bound to black and white stays as chosen for every kind.
  const PageKind kind = KindOf(image);
  // A code the image cannot take (fax codes on grey or colour, JPEG on black and white) is written
  // without compression.
  if (NeedsBlackAndWhite(compression) != (kind == PageKind::BlackAndWhite) &&
      (NeedsBlackAndWhite(compression) || compression == TiffCompression::Jpeg))
    compression = TiffCompression::None;
  const QImage img = kind == PageKind::BlackAndWhite ? AsBlackIsOne(image)
                     : kind == PageKind::Gray        ? AsGray8(image)
                                                     : AsRgb888(image);
  // Keeps an earlier failure on this thread out of this call's message.
  tLastError.clear();
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) {
    *error = "cannot create " + path + (tLastError.empty() ? "" : " (" + tLastError + ")");
    return false;
  }
  const bool ok =
      WriteRows(tif, img, kind, compression, settings.dpi, settings.jpegQuality, 0) && TIFFWriteDirectory(tif) != 0;
  // The file is closed on failure too, and before it is removed below.
  TIFFClose(tif);
  if (!ok) {
    *error = "cannot write " + path + (tLastError.empty() ? "" : " (" + tLastError + ")");
    std::error_code ec;
    // A half-written file is not left behind. The error_code form does not throw, so a failed
    // removal still leaves the write error as the one reported.
    std::filesystem::remove(path, ec);
  }
  return ok;
}

// Codes the image as a TIFF in memory and cuts out the bytes of its one strip. `prepared` gets no
// conversion here, so it must already be in the form WriteRows expects.
std::string EncodeStrip(const QImage& prepared, TiffCompression compression, std::string* error) {
  InstallHandlers();
  MemoryFile mem;
  TIFF* tif = TIFFClientOpen("memory", "w", &mem, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap, MemUnmap);
  if (!tif) {
    *error = "cannot open a TIFF in memory";
    return {};
  }
  const PageKind kind = KindOf(prepared);
  std::string strip;
  // Passing the height as rows per strip puts the whole image in strip 0. The flush pushes out
  // coded data libtiff still buffers, so that the strip's offset and byte count are final.
  if (WriteRows(tif, prepared, kind, compression, 0, 75, prepared.height()) && TIFFFlushData(tif)) {
    // The strip is written; the directory in hand names where it lies.
    uint64_t* offsets = nullptr;
    // Both arrays belong to libtiff and are valid only while the TIFF is open, so the strip is
    // copied out before TIFFClose.
    uint64_t* counts = nullptr;
    if (TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets) && TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts) &&
        offsets && counts && offsets[0] + counts[0] <= mem.data.size())
      strip = mem.data.substr(offsets[0], counts[0]);
  }
  TIFFClose(tif);
  // An empty strip stands for each failure after opening: a row not written, a failed flush, or an
  // offset and count that do not lie within the data.
  if (strip.empty()) *error = "cannot code the page image" + (tLastError.empty() ? "" : " (" + tLastError + ")");
  return strip;
}

// Wraps the bare fax data in a TIFF in memory, then reads that TIFF back so that libtiff does the
// decoding. The data carries no dimensions of its own here, so width and height must come from the
// caller. A null image means failure.
QImage DecodeFaxStrip(const std::string& strip, int width, int height, bool group4, std::string* error) {
  InstallHandlers();
  MemoryFile mem;
  TIFF* tif = TIFFClientOpen("memory", "w", &mem, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap, MemUnmap);
  if (!tif) {
    *error = "cannot open a TIFF in memory";
    return {};
  }
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, group4 ? COMPRESSION_CCITTFAX4 : COMPRESSION_CCITTFAX3);
  // Group 3 data is declared as two-dimensionally coded; there is no parameter for the
  // one-dimensional form.
  if (!group4) TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_2DENCODING);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
  // The raw call stores the bytes as they are, without coding them again.
  const bool written = TIFFWriteRawStrip(tif, 0, const_cast<char*>(strip.data()), tmsize_t(strip.size())) >= 0;
  // Closing writes the directory, which the second open needs to find the strip.
  TIFFClose(tif);
  QImage image;
  if (written) {
    // The position still stands where the last write or seek left it, while reading must begin at
    // the header.
    mem.pos = 0;
    tif = TIFFClientOpen("memory", "r", &mem, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap, MemUnmap);
    if (tif) {
      image = QImage(width, height, QImage::Format_Mono);
      // Matches MINISWHITE above: index 0 is white and index 1 black.
      image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
      for (int y = 0; y < height; ++y) {
        if (TIFFReadScanline(tif, image.scanLine(y), uint32_t(y), 0) < 0) {
          // One unreadable row discards the whole picture, so the caller never gets a partly
          // decoded page.
          image = QImage();
          break;
        }
      }
      TIFFClose(tif);
    }
  }
  if (image.isNull()) *error = "cannot decode the fax data" + (tLastError.empty() ? "" : " (" + tLastError + ")");
  return image;
}

}  // namespace imaging::detail
