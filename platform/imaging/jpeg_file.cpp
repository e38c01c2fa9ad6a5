// JPEG pages through libjpeg: quality, standard or optimal Huffman tables, smoothing and the
// resolution.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>

#include <algorithm>
#include <filesystem>

#include "platform/imaging/format_writers.h"
#include "platform/imaging/image_file.h"
#include "platform/os/file_streams.h"

namespace imaging::detail {
namespace {

// `pub` must stay the first member: libjpeg hands back a pointer to it, which ErrorExit casts to
// the whole struct.
struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg's own handler would end the process. This one keeps the message text and jumps back into
// Compress, because an error_exit handler must not return.
void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  longjmp(err->jump, 1);
}

// Compresses rows that are already 8-bit grey or RGB; answers false with libjpeg's message.
// Kept free of objects with destructors, since an error leaves it through longjmp.
bool Compress(const QImage& img, bool color, int quality, int smoothing, int dpi, bool optimalHuffman,
              unsigned char** out, unsigned long* outSize, char* message) {
  jpeg_compress_struct cinfo;
  ErrorManager err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.message[0] = 0;
  // Errors in the libjpeg calls below land here a second time with a nonzero value. The output
  // buffer is left to the caller, which frees it on both paths.
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, out, outSize);
  cinfo.image_width = img.width();
  cinfo.image_height = img.height();
  cinfo.input_components = color ? 3 : 1;
  cinfo.in_color_space = color ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
  cinfo.optimize_coding = optimalHuffman ? TRUE : FALSE;
  cinfo.smoothing_factor = smoothing;
  // The density field has 16 bits, hence the cap; unit 1 means dots per inch.
  if (dpi > 0) {
    cinfo.write_JFIF_header = TRUE;
    cinfo.density_unit = 1;
    cinfo.X_density = cinfo.Y_density = static_cast<UINT16>(std::min(dpi, 65535));
  }
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(img.constScanLine(cinfo.next_scanline));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

// An empty result means failure, with the reason in `error`; WriteJpeg and WritePdf both test for
// it.
std::string EncodeJpeg(const QImage& image, int quality, int smoothing, int dpi, bool optimalHuffman,
                       std::string* error) {
  const bool color = KindOf(image) == PageKind::Color;
  const QImage img = color ? AsRgb888(image) : AsGray8(image);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  char message[JMSG_LENGTH_MAX] = {};
  std::string bytes;
  if (Compress(img, color, quality, smoothing, dpi, optimalHuffman, &out, &size, message))
    bytes.assign(reinterpret_cast<const char*>(out), size);
  else
    *error = std::string("JPEG: ") + message;
  // libjpeg allocates this buffer with malloc, so it needs free, not delete. Null is fine if
  // compression failed before allocating.
  std::free(out);
  return bytes;
}

bool WriteJpeg(const QImage& image, const std::string& path, const SaveSettings& settings, std::string* error) {
  const std::string bytes = EncodeJpeg(image, settings.jpegQuality, JpegSmoothingFor(settings.compression),
                                       settings.dpi, settings.jpegOptimalHuffman, error);
  return !bytes.empty() && WriteWholeFile(path, bytes, error);
}

bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string* error) {
  {
    // The inner block closes the file before a failed, partial one is removed.
    os::OutputFile out(path);
    // Flushing here makes a late write error, such as a full disk, count in the result; the
    // destructor could not report it.
    if (out && out.write(bytes.data(), bytes.size()) && out.flush()) return true;
  }
  std::error_code ec;
  std::filesystem::remove(path, ec);
  *error = "cannot write " + path;
  return false;
}

bool ReadWholeFile(const std::string& path, std::string* bytes) {
  os::InputFile in(path);
  if (!in) return false;
  // Replaces what `bytes` held. An empty file is a success with an empty string.
  bytes->assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

}  // namespace imaging::detail
