#include "platform/imaging/jpeg_check.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
// The warnings' numbers, for giving them their names.
#include <jerror.h>

#include <array>

namespace imaging {
namespace {

struct Named {
  int code;
  const char* name;
};

// The warnings that mark damaged data, by their libjpeg names (their numbers differ between
// libjpeg versions).
constexpr std::array<Named, 6> kDamageWarnings = {{
    {JWRN_HIT_MARKER, "JWRN_HIT_MARKER"},
    {JWRN_HUFF_BAD_CODE, "JWRN_HUFF_BAD_CODE"},
    {JWRN_JFIF_MAJOR, "JWRN_JFIF_MAJOR"},
    {JWRN_JPEG_EOF, "JWRN_JPEG_EOF"},
    {JWRN_MUST_RESYNC, "JWRN_MUST_RESYNC"},
    {JWRN_NOT_SEQUENTIAL, "JWRN_NOT_SEQUENTIAL"},
}};

// The other warnings, named for the log.
constexpr std::array<Named, 6> kOtherWarnings = {{
    {JWRN_ADOBE_XFORM, "JWRN_ADOBE_XFORM"},
    {JWRN_ARITH_BAD_CODE, "JWRN_ARITH_BAD_CODE"},
    {JWRN_BOGUS_PROGRESSION, "JWRN_BOGUS_PROGRESSION"},
    {JWRN_EXTRANEOUS_DATA, "JWRN_EXTRANEOUS_DATA"},
    {JWRN_TOO_MUCH_DATA, "JWRN_TOO_MUCH_DATA"},
    {JWRN_BOGUS_ICC, "JWRN_BOGUS_ICC"},
}};

std::string WarningName(int code) {
  for (const auto* table : {&kDamageWarnings, &kOtherWarnings})
    for (const Named& n : *table)
      if (n.code == code) return n.name;
  return code > 0 ? "JWRN_" + std::to_string(code) : std::string();
}

struct Watcher {
  jpeg_error_mgr pub;
  jmp_buf jump;
  int lastWarning;
};

void ErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<Watcher*>(cinfo->err)->jump, 1); }

// Level -1 is a warning; the code of the message in hand is the warning's number.
void EmitMessage(j_common_ptr cinfo, int level) {
  if (level < 0) reinterpret_cast<Watcher*>(cinfo->err)->lastWarning = cinfo->err->msg_code;
}

// Decodes into `out` (already empty); free of objects with destructors because errors leave
// through longjmp. Answers the last warning's number, or -1 when decoding failed.
int Decode(const std::string& bytes, QImage* out) {
  jpeg_decompress_struct cinfo;
  Watcher w;
  cinfo.err = jpeg_std_error(&w.pub);
  w.pub.error_exit = ErrorExit;
  w.pub.emit_message = EmitMessage;
  w.lastWarning = 0;
  if (setjmp(w.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return -1;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = cinfo.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&cinfo);
  *out = QImage(int(cinfo.output_width), int(cinfo.output_height),
                cinfo.output_components == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out->scanLine(int(cinfo.output_scanline));
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  if (cinfo.density_unit == 1 && cinfo.X_density > 0) {
    out->setDotsPerMeterX(int(cinfo.X_density / 0.0254 + 0.5));
    out->setDotsPerMeterY(int(cinfo.Y_density / 0.0254 + 0.5));
  }
  jpeg_destroy_decompress(&cinfo);
  return w.lastWarning;
}

}  // namespace

QImage DecodeJpeg(const std::string& bytes, std::string* lastWarning) {
  QImage image;
  const int code = Decode(bytes, &image);
  lastWarning->clear();
  if (code < 0) return {};
  *lastWarning = WarningName(code);
  return image;
}

bool IsDamagedJpegWarning(const std::string& warning) {
  for (const Named& n : kDamageWarnings)
    if (warning == n.name) return true;
  return false;
}

}  // namespace imaging
