// JPEG 2000 pages through OpenJPEG (lossless), with the capture resolution in the header.
#include <openjpeg.h>

#include <cmath>
#include <cstdint>
#include <filesystem>

#include "platform/imaging/format_writers.h"
#include "platform/imaging/image_file.h"

namespace imaging::detail {
namespace {

// Reads big-endian. The casts through uint8_t keep bytes above 127 from sign-extending into the
// higher bits. There is no range check, so the caller must know that four bytes are there.
uint32_t Get32(const std::string& b, size_t at) {
  return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) | (uint32_t(uint8_t(b[at + 2])) << 8) |
         uint32_t(uint8_t(b[at + 3]));
}
uint16_t Get16(const std::string& b, size_t at) { return uint16_t((uint8_t(b[at]) << 8) | uint8_t(b[at + 1])); }
void Put32(std::string& s, uint32_t v) {
  for (int i = 3; i >= 0; --i) s.push_back(char((v >> (8 * i)) & 0xff));
}
void Put16(std::string& s, uint16_t v) {
  s.push_back(char(v >> 8));
  s.push_back(char(v & 0xff));
}

struct Box {
  size_t start = 0;    // first byte of the box header
  size_t content = 0;  // first byte after the header
  size_t end = 0;      // one past the last byte
  std::string type;
};

// The boxes between `from` and `to`; stops at the first malformed header.
std::vector<Box> Boxes(const std::string& b, size_t from, size_t to) {
  std::vector<Box> boxes;
  size_t at = from;
  while (at + 8 <= to) {
    Box box;
    box.start = at;
    // A length of 1 means that the real length follows the type as 64 bits, which makes the header
    // 16 bytes long; 0 means that the box runs to the end of its parent.
    uint64_t length = Get32(b, at);
    box.type = b.substr(at + 4, 4);
    box.content = at + 8;
    if (length == 1) {
      if (at + 16 > to) break;
      length = (uint64_t(Get32(b, at + 8)) << 32) | Get32(b, at + 12);
      box.content = at + 16;
    } else if (length == 0) {
      length = to - at;
    }
    // A box shorter than its own header or longer than its parent ends the walk; the boxes found
    // so far are still returned.
    if (length < box.content - at || at + length > to) break;
    box.end = at + length;
    boxes.push_back(box);
    at = box.end;
  }
  return boxes;
}

// A resolution box value (numerator, denominator, power of ten, in dots per metre) as dpi.
int ResolutionDpi(const std::string& b, size_t at, bool vertical) {
  // The vertical fraction comes first, then the horizontal one, then the two exponents in the same
  // order. Ten bytes are read in all, so callers check the box size beforehand.
  const size_t n = at + (vertical ? 0 : 4);
  const uint16_t num = Get16(b, n), den = Get16(b, n + 2);
  const int8_t exp = int8_t(b[at + (vertical ? 8 : 9)]);
  if (den == 0) return 0;
  // For 300 dpi, ResolutionBox stores 15000/127 with exponent 2, about 11811 dots per metre; times
  // 0.0254 this gives 300 again.
  const double perMetre = double(num) / den * std::pow(10.0, exp);
  return int(std::lround(perMetre * 0.0254));
}

// The capture-resolution box for a dpi: dots per metre = dpi * 50 / 127 * 10^2.
std::string ResolutionBox(int dpi) {
  // The numerator has to fit 16 bits. Up to 1310 dpi it does (65500); 1311 gives 65550, which
  // becomes 6555 with exponent 3.
  int exp = 2;
  int num = dpi * 50;
  while (num > 65535) {
    num /= 10;
    ++exp;
  }
  std::string resc;
  // 18 bytes: 8 of header, two fractions of 4 bytes and two exponents of 1. The enclosing box adds
  // its own 8, which makes 26.
  Put32(resc, 18);
  resc += "resc";
  for (int i = 0; i < 2; ++i) {
    Put16(resc, uint16_t(num));
    Put16(resc, 127);
  }
  resc.push_back(char(exp));
  resc.push_back(char(exp));
  std::string res;
  Put32(res, 8 + uint32_t(resc.size()));
  res += "res ";
  return res + resc;
}

// Keeps the codec's messages off the output; failures show through the return values of its calls.
void QuietHandler(const char*, void*) {}

}  // namespace

// A bare code stream gives its size as the far corner minus the image offset. Otherwise the first
// "jp2h" box decides, and without a usable "ihdr" in it the answer is false. A missing resolution
// is no failure and leaves both dpi values at 0.
bool Jp2Header(const std::string& b, int* width, int* height, int* dpiX, int* dpiY) {
  *dpiX = *dpiY = 0;
  // A bare code stream: the image size is in its SIZ segment, and it holds no resolution.
  if (b.size() >= 4 + 2 + 2 + 16 && uint8_t(b[0]) == 0xFF && uint8_t(b[1]) == 0x4F && uint8_t(b[2]) == 0xFF &&
      uint8_t(b[3]) == 0x51) {
    *width = int(Get32(b, 8) - Get32(b, 16));
    *height = int(Get32(b, 12) - Get32(b, 20));
    return true;
  }
  for (const Box& top : Boxes(b, 0, b.size())) {
    if (top.type != "jp2h") continue;
    bool sized = false;
    for (const Box& inner : Boxes(b, top.content, top.end)) {
      // This box stores the height before the width.
      if (inner.type == "ihdr" && inner.end - inner.content >= 8) {
        *height = int(Get32(b, inner.content));
        *width = int(Get32(b, inner.content + 4));
        sized = true;
      } else if (inner.type == "res ") {
        // The capture resolution "resc" wins over the display resolution "resd" in either order:
        // "resd" counts only while no dpi is set, and "resc" overwrites whatever is there.
        for (const Box& r : Boxes(b, inner.content, inner.end)) {
          if (r.end - r.content < 10) continue;
          if (r.type == "resc" || (r.type == "resd" && *dpiX == 0)) {
            *dpiY = ResolutionDpi(b, r.content, true);
            *dpiX = ResolutionDpi(b, r.content, false);
          }
        }
      }
    }
    return sized;
  }
  return false;
}

// Encodes to the file first, then reads it back and patches in the resolution. When encoding
// fails, the partial file is removed.
bool WriteJp2(const QImage& image, const std::string& path, const SaveSettings& settings, std::string* error) {
  const bool color = KindOf(image) == PageKind::Color;
  const QImage img = color ? AsRgb888(image) : AsGray8(image);
  const int w = img.width(), h = img.height(), comps = color ? 3 : 1;
  opj_image_cmptparm_t params[3] = {};
  for (int c = 0; c < comps; ++c) {
    params[c].dx = params[c].dy = 1;
    params[c].w = w;
    params[c].h = h;
    params[c].prec = 8;
    params[c].sgnd = 0;
  }
  opj_image_t* jimg = opj_image_create(comps, params, color ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
  if (!jimg) {
    *error = "JPEG 2000: cannot hold the image";
    return false;
  }
  jimg->x0 = jimg->y0 = 0;
  jimg->x1 = w;
  jimg->y1 = h;
  // The codec holds each colour in a plane of its own, so the interleaved RGB bytes are spread
  // over the component arrays.
  for (int y = 0; y < h; ++y) {
    const uchar* row = img.constScanLine(y);
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < comps; ++c) jimg->comps[c].data[y * w + x] = row[x * comps + c];
  }
  opj_cparameters_t cp;
  opj_set_default_encoder_parameters(&cp);
  cp.tcp_numlayers = 1;
  cp.tcp_rates[0] = 0;  // lossless
  cp.cp_disto_alloc = 1;
  // Each further resolution halves the picture, so the count stops before the shorter side would
  // reach zero: 20 pixels give 5 resolutions, 32 or more give the limit of 6.
  int resolutions = 1;
  while (resolutions < 6 && (std::min(w, h) >> resolutions) > 0) ++resolutions;
  cp.numresolution = resolutions;
  cp.tcp_mct = color ? 1 : 0;

  bool ok = false;
  // A ".j2k" file is the bare code stream, without the boxes of the JPEG 2000 file format.
  const bool bare = ExtensionOf(path) == "j2k";
  opj_codec_t* codec = opj_create_compress(bare ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
  opj_set_error_handler(codec, QuietHandler, nullptr);
  opj_set_warning_handler(codec, QuietHandler, nullptr);
  opj_stream_t* stream = nullptr;
  // The stream is opened only after the encoder accepts its settings, so it can still be null at
  // the cleanup below.
  if (opj_setup_encoder(codec, &cp, jimg) &&
      (stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE)) != nullptr) {
    ok = opj_start_compress(codec, jimg, stream) && opj_encode(codec, stream) && opj_end_compress(codec, stream);
  }
  // Destroying the stream closes the file, which has to happen before it is removed or read back.
  if (stream) opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(jimg);
  if (!ok) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    *error = "JPEG 2000: cannot write " + path;
    return false;
  }
  // A bare code stream has no boxes that could hold a resolution.
  if (settings.dpi <= 0 || bare) return true;
  // The capture resolution goes into the header box, after what the encoder put there.
  std::string bytes;
  if (!ReadWholeFile(path, &bytes)) {
    *error = "JPEG 2000: cannot read back " + path;
    return false;
  }
  for (const Box& top : Boxes(bytes, 0, bytes.size())) {
    // Only the 4-byte length field is patched below, so a header box with a 64-bit length is
    // passed over.
    if (top.type != "jp2h" || top.content != top.start + 8) continue;
    const std::string res = ResolutionBox(settings.dpi);
    std::string header;
    // The parent's length must grow with the inserted box: 45 bytes become 71. The length is
    // replaced first, four bytes for four, so top.end is still the right place for the insertion.
    Put32(header, uint32_t(top.end - top.start + res.size()));
    bytes.replace(top.start, 4, header);
    bytes.insert(top.end, res);
    return WriteWholeFile(path, bytes, error);
  }
  *error = "JPEG 2000: no header box in " + path;
  return false;
}

QImage ReadJp2(const std::string& path, std::string* error) {
  opj_codec_t* codec = opj_create_decompress(ExtensionOf(path) == "j2k" ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
  opj_set_error_handler(codec, QuietHandler, nullptr);
  opj_set_warning_handler(codec, QuietHandler, nullptr);
  opj_dparameters_t dp;
  opj_set_default_decoder_parameters(&dp);
  opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE);
  // Stays null until the header is read; the cleanup relies on this when an earlier step fails.
  opj_image_t* jimg = nullptr;
  QImage out;
  if (stream && opj_setup_decoder(codec, &dp) && opj_read_header(stream, codec, &jimg) &&
      opj_decode(codec, stream, jimg) && opj_end_decompress(codec, stream) && jimg->numcomps >= 1) {
    const int w = int(jimg->comps[0].w), h = int(jimg->comps[0].h);
    // With three or more components the first three are taken as RGB; with one or two, only the
    // first is used, as grey.
    const bool color = jimg->numcomps >= 3;
    out = QImage(w, h, color ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    // Deeper samples are reduced to their top 8 bits: 12-bit 4095 shifted by 4 gives 255.
    // Shallower samples are not scaled up.
    const int shift = std::max(0, int(jimg->comps[0].prec) - 8);
    for (int y = 0; y < h; ++y) {
      uchar* row = out.scanLine(y);
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < (color ? 3 : 1); ++c)
          row[x * (color ? 3 : 1) + c] = uchar(std::clamp(jimg->comps[c].data[y * w + x] >> shift, 0, 255));
    }
  }
  if (jimg) opj_image_destroy(jimg);
  if (stream) opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  if (out.isNull()) {
    *error = "JPEG 2000: cannot read " + path;
    return out;
  }
  // The resolution comes from the file's boxes in a second read. If that finds none, the decoded
  // picture is still returned.
  std::string bytes;
  int w = 0, h = 0, dx = 0, dy = 0;
  if (ReadWholeFile(path, &bytes) && Jp2Header(bytes, &w, &h, &dx, &dy) && dx > 0) {
    out.setDotsPerMeterX(DotsPerMeter(dx));
    out.setDotsPerMeterY(DotsPerMeter(dy));
  }
  return out;
}

}  // namespace imaging::detail
