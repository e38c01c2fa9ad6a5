// One-page PDF files holding the page image, its size in points from the resolution, and the
// compression the station's code selects.
#include <cstdio>

#include "platform/imaging/format_writers.h"
#include "platform/imaging/image_file.h"

namespace imaging::detail {
namespace {

// The rows one after another, each row's bytes as the image holds them without padding.
std::string PackedRows(const QImage& img, int bitsPerPixel) {
  // Rows are rounded up to whole bytes, so 10 one-bit pixels take 2. QImage pads its rows to 4
  // bytes, and that padding must not reach the PDF data.
  const size_t rowBytes = (size_t(img.width()) * bitsPerPixel + 7) / 8;
  std::string out;
  out.reserve(rowBytes * img.height());
  for (int y = 0; y < img.height(); ++y) out.append(reinterpret_cast<const char*>(img.constScanLine(y)), rowBytes);
  return out;
}

// Run-length coding as the PDF filter reads it: a length byte below 128 copies that many plus
// one bytes, above 128 repeats the next byte 257 minus it times; 128 ends the data.
std::string RunLength(const std::string& in) {
  std::string out;
  size_t i = 0;
  const size_t n = in.size();
  while (i < n) {
    // Runs stop at 128, the longest that a length byte can express (257 - 128 = 129).
    size_t run = 1;
    while (i + run < n && run < 128 && in[i + run] == in[i]) ++run;
    if (run >= 2) {
      out.push_back(char(257 - run));
      out.push_back(in[i]);
      i += run;
      continue;
    }
    // A literal stretch grows until the next two bytes are equal, leaving them to start a run.
    // "aabc" becomes 255 'a', then 1 'b' 'c', then 128.
    size_t lit = 1;
    while (i + lit < n && lit < 128 && !(i + lit + 1 < n && in[i + lit] == in[i + lit + 1])) ++lit;
    out.push_back(char(lit - 1));
    out.append(in, i, lit);
    i += lit;
  }
  // Because of this end mark, the result is not empty even for empty input.
  out.push_back(char(128));
  return out;
}

std::string Points(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", v);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

// Picks the compression from the code and the kind of page, encodes the rows, then builds the
// whole file in memory so that the byte offsets are known for the cross-reference table.
bool WritePdf(const QImage& image, const std::string& path, const SaveSettings& settings, std::string* error) {
  const PageKind kind = KindOf(image);
  const bool bw = kind == PageKind::BlackAndWhite;
  const PdfCompression compression = PdfCompressionFor(settings.compression, bw);
  const QImage img = bw ? AsBlackIsOne(image) : kind == PageKind::Gray ? AsGray8(image) : AsRgb888(image);
  const int bits = bw ? 1 : 8;

  std::string data;
  std::string filter;
  bool decodeInverted = bw;  // raw rows hold 1 for black; PDF grey has 1 for white
  switch (compression) {
    case PdfCompression::None:
      data = PackedRows(img, bits * (kind == PageKind::Color ? 3 : 1));
      break;
    case PdfCompression::RunLength:
      data = RunLength(PackedRows(img, bits));
      filter = "/Filter /RunLengthDecode";
      break;
    case PdfCompression::Group4:
      // The fax filter delivers black as 0 by itself, so the inverted decode must be off or the
      // page would come out negative. Run-length and LZW only restore the raw rows and keep the
      // inversion.
      data = EncodeStrip(img, TiffCompression::Group4, error);
      filter = "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns " + std::to_string(img.width()) + " /Rows " +
               std::to_string(img.height()) + " >>";
      decodeInverted = false;
      break;
    case PdfCompression::Group3TwoD:
      data = EncodeStrip(img, TiffCompression::Group3TwoD, error);
      // A positive /K announces mixed one- and two-dimensional rows, unlike the negative value of
      // Group 4.
      filter = "/Filter /CCITTFaxDecode /DecodeParms << /K 4 /EndOfLine true /Columns " + std::to_string(img.width()) +
               " /Rows " + std::to_string(img.height()) + " >>";
      decodeInverted = false;
      break;
    case PdfCompression::Jpeg:
      // Smoothing is 0 because the code already selected the compression here, and dpi is 0
      // because the page size carries the resolution.
      data = EncodeJpeg(img, settings.jpegQuality, 0, 0, settings.jpegOptimalHuffman, error);
      filter = "/Filter /DCTDecode";
      break;
    case PdfCompression::Lzw:
      data = EncodeStrip(img, TiffCompression::Lzw, error);
      filter = "/Filter /LZWDecode";
      break;
  }
  // An empty string stands for a failed encoding; no file is written then.
  if (data.empty()) return false;

  // Without a resolution one pixel becomes one point. At 300 dpi, 2550 pixels give 2550 * 72 / 300
  // = 612 points.
  const int dpi = settings.dpi > 0 ? settings.dpi : 72;
  const std::string width = Points(img.width() * 72.0 / dpi);
  const std::string height = Points(img.height() * 72.0 / dpi);
  // PDF draws an image into a unit square; the matrix stretches it over the page.
  const std::string content = "q " + width + " 0 0 " + height + " 0 0 cm /Im0 Do Q\n";

  std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  // Numbers objects in call order and notes where each starts. The references in the bodies, such
  // as "4 0 R" for the image, depend on that order, so a new object belongs at the end.
  auto object = [&](const std::string& body) {
    offsets.push_back(out.size());
    out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + width + " " + height +
         "] /Resources << /XObject << /Im0 4 0 R >> >> /Contents 5 0 R >>");
  object("<< /Type /XObject /Subtype /Image /Width " + std::to_string(img.width()) + " /Height " +
         std::to_string(img.height()) + " /ColorSpace " + (kind == PageKind::Color ? "/DeviceRGB" : "/DeviceGray") +
         " /BitsPerComponent " + std::to_string(bits) + (decodeInverted ? " /Decode [1 0]" : "") +
         (filter.empty() ? "" : " " + filter) + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream");
  object("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[32];
    // Each entry must be exactly 20 bytes, the space before the newline included, because readers
    // find entries by multiplication.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    out += line;
  }
  // The size counts the free entry 0 as well, so five objects give 6.
  out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return WriteWholeFile(path, out, error);
}

}  // namespace imaging::detail
