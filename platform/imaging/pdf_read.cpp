// Reading back the page image of a one-page PDF as the station writes it: one image with no
// filter, run-length, LZW, fax or JPEG data.
#include <regex>

#include "platform/imaging/format_writers.h"
#include "platform/imaging/image_file.h"
#include "platform/imaging/jpeg_check.h"

namespace imaging::detail {
namespace {

// Reverses RunLength: 255 'a' gives "aa", and 1 'b' 'c' gives "bc". Data that ends inside a
// stretch gives what is there, and the caller's size check decides whether that is enough.
std::string RunLengthDecode(const std::string& in) {
  std::string out;
  for (size_t i = 0; i < in.size();) {
    const int n = uint8_t(in[i++]);
    if (n == 128) break;
    if (n < 128) {
      out.append(in, i, std::min<size_t>(n + 1, in.size() - i));
      i += n + 1;
    } else if (i < in.size()) {
      out.append(257 - n, in[i++]);
    }
  }
  return out;
}

// 9 to 12-bit codes, 256 clears the table, 257 ends, the width grows one code early.
bool LzwDecode(const std::string& in, std::string* out) {
  std::vector<std::string> table;
  auto reset = [&] {
    // Slots 256 and 257 are placeholders for the two control codes, so the first learned string
    // gets code 258.
    table.assign(258, "");
    for (int i = 0; i < 256; ++i) table[i] = std::string(1, char(i));
  };
  reset();
  std::string prev;
  int width = 9, bits = 0;
  uint32_t buffer = 0;
  size_t pos = 0;
  for (;;) {
    while (bits < width && pos < in.size()) {
      buffer = (buffer << 8) | uint8_t(in[pos++]);
      bits += 8;
    }
    // Running out of bits without an end code is accepted; ReadPdf compares the length afterwards.
    if (bits < width) return true;
    // Only the lowest `bits` bits of the buffer are still unread; older ones drop off the top as
    // bytes are shifted in.
    const int code = int((buffer >> (bits - width)) & ((1u << width) - 1));
    bits -= width;
    if (code == 256) {
      reset();
      width = 9;
      prev.clear();
      continue;
    }
    if (code == 257) return true;
    // A code may name the entry that is only now being made: the previous string plus its own
    // first byte. After "a", code 258 therefore means "aa". A code beyond that is damaged data.
    std::string entry;
    if (code < int(table.size()))
      entry = table[code];
    else if (code == int(table.size()) && !prev.empty())
      entry = prev + prev[0];
    else
      return false;
    *out += entry;
    // The first code after a clear has no predecessor and adds nothing.
    if (!prev.empty() && table.size() < 4096) table.push_back(prev + entry[0]);
    prev = std::move(entry);
    // With 511 entries the width already becomes 10, one entry before 9 bits would run out.
    // Changing this would misread every code that follows.
    if (int(table.size()) + 1 >= (1 << width) && width < 12) ++width;
  }
}

// Takes the first match; the space required after the key keeps "/Length" from matching a longer
// name.
int IntAfter(const std::string& dict, const char* key, int otherwise) {
  std::smatch m;
  const std::regex re(std::string(key) + R"(\s+(-?\d+))");
  return std::regex_search(dict, m, re) ? std::stoi(m[1]) : otherwise;
}

}  // namespace

QImage ReadPdf(const std::string& path, std::string* error) {
  std::string pdf;
  if (!ReadWholeFile(path, &pdf)) {
    *error = "cannot read " + path;
    return {};
  }
  // Looks for the exact spelling WritePdf uses. Keys are searched only from here to "stream", so
  // those written before /Subtype would be missed.
  const size_t at = pdf.find("/Subtype /Image");
  const size_t streamAt = at == std::string::npos ? at : pdf.find("stream", at);
  if (streamAt == std::string::npos) {
    *error = "no page image in " + path;
    return {};
  }
  const std::string dict = pdf.substr(at, streamAt - at);
  // Skips the 6 letters of "stream" and at most one line end, so data that itself begins with a
  // newline byte stays whole.
  size_t start = streamAt + 6;
  if (start < pdf.size() && pdf[start] == '\r') ++start;
  if (start < pdf.size() && pdf[start] == '\n') ++start;
  const int w = IntAfter(dict, "/Width", 0), h = IntAfter(dict, "/Height", 0);
  const int bits = IntAfter(dict, "/BitsPerComponent", 8);
  const long length = IntAfter(dict, "/Length", -1);
  const bool rgb = dict.find("/DeviceRGB") != std::string::npos;
  // Checked before the copy, so that a cut-off file is refused instead of giving a short stream.
  if (w <= 0 || h <= 0 || length < 0 || start + size_t(length) > pdf.size() || !(bits == 1 || bits == 8) ||
      (bits == 1 && rgb)) {
    *error = "page image of " + path + " not understood";
    return {};
  }
  const std::string data = pdf.substr(start, size_t(length));

  QImage image;
  std::string raw;
  bool rawOk = true;
  if (dict.find("/DCTDecode") != std::string::npos) {
    std::string warning;
    image = DecodeJpeg(data, &warning);
  } else if (dict.find("/CCITTFaxDecode") != std::string::npos) {
    // A negative /K means Group 4, any other value Group 3.
    image = DecodeFaxStrip(data, w, h, IntAfter(dict, "/K", 0) < 0, error);
  } else if (dict.find("/RunLengthDecode") != std::string::npos) {
    raw = RunLengthDecode(data);
  } else if (dict.find("/LZWDecode") != std::string::npos) {
    rawOk = LzwDecode(data, &raw);
  } else if (dict.find("/Filter") == std::string::npos) {
    raw = data;
  } else {
    rawOk = false;
  }
  if (image.isNull() && !raw.empty()) {
    const size_t rowBytes = (size_t(w) * bits * (rgb ? 3 : 1) + 7) / 8;
    // Surplus bytes are ignored, but too few refuse the image.
    if (rawOk && raw.size() >= rowBytes * h) {
      image = QImage(w, h, bits == 1 ? QImage::Format_Mono : rgb ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
      if (bits == 1) {
        // With the inverted decode 1 is black; plain one-bit grey has 1 for white.
        const bool oneIsBlack = dict.find("/Decode [1 0]") != std::string::npos;
        image.setColorTable(oneIsBlack ? QList<QRgb>{qRgb(255, 255, 255), qRgb(0, 0, 0)}
                                       : QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)});
      }
      // Copied row by row because QImage pads its rows while the PDF data does not.
      for (int y = 0; y < h; ++y) std::copy_n(raw.data() + y * rowBytes, rowBytes, image.scanLine(y));
    }
  }
  if (image.isNull()) {
    // A message from the fax decoder is kept. DecodeJpeg reports none through `error`, so it gets
    // this general one.
    if (error->empty()) *error = "page image of " + path + " cannot be decoded";
    return {};
  }
  std::smatch m;
  if (std::regex_search(pdf, m, std::regex(R"(/MediaBox\s*\[\s*[-\d.]+\s+[-\d.]+\s+([\d.]+)\s+([\d.]+)\s*\])"))) {
    const double wPoints = std::stod(m[1]), hPoints = std::stod(m[2]);
    if (wPoints > 0 && hPoints > 0) {
      // Reverses the page size calculation: 2550 * 72 / 612 = 300. Rounding absorbs the
      // three-decimal limit of the stored points.
      image.setDotsPerMeterX(DotsPerMeter(int(std::lround(w * 72.0 / wPoints))));
      image.setDotsPerMeterY(DotsPerMeter(int(std::lround(h * 72.0 / hPoints))));
    }
  }
  return image;
}

}  // namespace imaging::detail
