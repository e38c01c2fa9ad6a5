// The page image inside a PDF page decodes back to the picture: run-length and LZW streams through
// decoders written here from the PDF filter rules, fax streams by wrapping them in a TIFF again.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <regex>

#include "platform/imaging/image_file.h"
#include "tests/platform/imaging/sample_images.h"
#include "tests/support/temp_dir.h"

using imaging::PageKind;

namespace {

// The image object's dictionary and stream bytes.
std::pair<std::string, std::string> ImageStream(const std::string& pdf) {
  // The search for the stream keyword starts at the image entry, so streams of earlier objects are
  // passed over. The 7 skips "stream" and its newline.
  const size_t at = pdf.find("/Subtype /Image");
  const size_t start = pdf.find("stream\n", at) + 7;
  std::smatch m;
  const std::string dict = pdf.substr(at, start - at);
  // The data is cut by /Length because binary bytes could contain any keyword. The match points
  // into dict, which must therefore be a named string that outlives it. If no length is found,
  // stoul throws.
  std::regex_search(dict, m, std::regex(R"(/Length (\d+))"));
  return {dict, pdf.substr(start, std::stoul(m[1]))};
}

// A length byte below 128 copies the next n + 1 bytes, one above 128 repeats the next byte 257 - n
// times, and 128 ends the data. For example 02 41 42 43 FE 58 80 gives "ABC" and then 257 - 254 =
// 3 times "X".
std::string RunLengthDecode(const std::string& in) {
  std::string out;
  for (size_t i = 0; i < in.size();) {
    const int n = uint8_t(in[i++]);
    if (n == 128) break;
    if (n < 128) {
      out.append(in, i, n + 1);
      i += n + 1;
    } else {
      out.append(257 - n, in[i++]);
    }
  }
  return out;
}

// LZW as the PDF filter reads it: 9 to 12-bit codes, 256 clears, 257 ends, the code width grows
// one code early.
std::string LzwDecode(const std::string& in) {
  std::vector<std::string> table;
  auto reset = [&] {
    // Slots 256 and 257 are placeholders for the two control codes, so the first learned string
    // lands at 258.
    table.assign(258, "");
    for (int i = 0; i < 256; ++i) table[i] = std::string(1, char(i));
  };
  reset();
  std::string out, prev;
  int width = 9;
  uint32_t buffer = 0;
  int bits = 0;
  size_t pos = 0;
  for (;;) {
    // At most 11 + 8 = 19 unread bits are held, so used bits shifted out of the top of the 32-bit
    // buffer do no harm.
    while (bits < width && pos < in.size()) {
      buffer = (buffer << 8) | uint8_t(in[pos++]);
      bits += 8;
    }
    if (bits < width) break;
    const int code = (buffer >> (bits - width)) & ((1 << width) - 1);
    bits -= width;
    if (code == 256) {
      reset();
      width = 9;
      prev.clear();
      continue;
    }
    if (code == 257) break;
    std::string entry;
    // A code equal to the table size names the string about to be added, which must be prev plus
    // its own first character. For "aaa" the codes are 97 and 258: 258 is not stored yet, and prev
    // "a" gives "aa".
    if (code < int(table.size()))
      entry = table[code];
    else if (code == int(table.size()) && !prev.empty())
      entry = prev + prev[0];
    else
      return "bad code";
    out += entry;
    // The first code after a reset has no predecessor and adds nothing.
    if (!prev.empty()) table.push_back(prev + entry[0]);
    prev = entry;
    // With 511 entries, 511 + 1 reaches 512 and the next code is read with 10 bits. Growing one
    // entry later would misread everything that follows.
    if (int(table.size()) + 1 >= (1 << width) && width < 12) ++width;
  }
  return out;
}

std::string PackedRows(const QImage& img, int bits) {
  std::string out;
  // QImage pads scan lines to four bytes, and the padding must stay out: 70 one-bit pixels take 9
  // bytes of a 12-byte line.
  const size_t rowBytes = (size_t(img.width()) * bits + 7) / 8;
  for (int y = 0; y < img.height(); ++y) out.append(reinterpret_cast<const char*>(img.constScanLine(y)), rowBytes);
  return out;
}

// A fax stream put back into a TIFF of its own and read by the TIFF reader.
QImage FaxBack(const std::string& strip, int w, int h, bool group4, const std::string& path) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, group4 ? COMPRESSION_CCITTFAX4 : COMPRESSION_CCITTFAX3);
  // The reader needs this flag to expect two-dimensionally coded rows in the Group 3 data.
  if (!group4) TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_2DENCODING);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
  // Written raw because the data is already coded. One strip holds all h rows, and closing the
  // file writes the directory that LoadImage needs.
  TIFFWriteRawStrip(tif, 0, const_cast<char*>(strip.data()), strip.size());
  TIFFClose(tif);
  return imaging::LoadImage(path, nullptr);
}

}  // namespace

TEST(PdfStreams, PageImageDecodesBackToThePicture) {
  TempDir dir;
  const std::string pdf = dir.file("p.pdf");
  for (PageKind kind : {PageKind::BlackAndWhite, PageKind::Gray, PageKind::Color}) {
    const QImage page = SamplePage(kind, 300, 70, 33);
    // Comparable would turn a black-and-white page into 8-bit grey, so the packed one-bit rows are
    // taken from AsBlackIsOne instead.
    const QImage rows = kind == PageKind::BlackAndWhite ? imaging::AsBlackIsOne(page) : Comparable(page);
    const int bits = kind == PageKind::BlackAndWhite ? 1 : kind == PageKind::Gray ? 8 : 24;
    const std::string raw = PackedRows(rows, bits);
    for (int code : {0, 1, 5}) {
      SCOPED_TRACE(std::to_string(int(kind)) + " code " + std::to_string(code));
      ASSERT_TRUE(imaging::SaveImage(page, pdf, imaging::SaveSettings{300, 80, code}, nullptr));
      const auto [dict, data] = ImageStream(readFileBytes(pdf));
      if (dict.find("/RunLengthDecode") != std::string::npos)
        EXPECT_EQ(RunLengthDecode(data), raw);
      else if (dict.find("/LZWDecode") != std::string::npos)
        EXPECT_EQ(LzwDecode(data), raw);
      else
        EXPECT_EQ(data, raw);
      // Set bits mean black in these rows but white in PDF grey, so the dictionary has to invert
      // them.
      EXPECT_EQ(dict.find("/Decode [1 0]") != std::string::npos, kind == PageKind::BlackAndWhite);
    }
  }
  // Fax streams of black-and-white pages.
  const QImage page = SamplePage(PageKind::BlackAndWhite, 300, 70, 33);
  for (int code : {2, 3}) {
    ASSERT_TRUE(imaging::SaveImage(page, pdf, imaging::SaveSettings{300, 80, code}, nullptr));
    const auto [dict, data] = ImageStream(readFileBytes(pdf));
    const QImage back = FaxBack(data, 70, 33, code == 2, dir.file("fax.tif"));
    ASSERT_FALSE(back.isNull()) << code;
    EXPECT_EQ(Comparable(back), Comparable(page)) << code;
  }
}

TEST(PdfStreams, LongLzwStreamsGrowTheirCodes) {
  // Enough varied bytes for 10, 11 and 12-bit codes and a table reset.
  QImage big(400, 300, QImage::Format_RGB888);
  for (int y = 0; y < big.height(); ++y)
    for (int x = 0; x < big.width(); ++x) big.setPixel(x, y, qRgb((x * 7 + y) & 255, (x * y) & 255, (y * 3) & 255));
  TempDir dir;
  ASSERT_TRUE(imaging::SaveImage(big, dir.file("b.pdf"), imaging::SaveSettings{300, 80, 5}, nullptr));
  const auto [dict, data] = ImageStream(readFileBytes(dir.file("b.pdf")));
  // A wrong width or missed reset shows up as "bad code" or as differing bytes.
  EXPECT_EQ(LzwDecode(data), PackedRows(big, 24));
}

TEST(PdfStreams, EveryCodeLoadsBack) {
  TempDir dir;
  const std::string pdf = dir.file("p.pdf");
  for (PageKind kind : {PageKind::BlackAndWhite, PageKind::Gray, PageKind::Color}) {
    const QImage page = SamplePage(kind, 240, 70, 33);
    for (int code = 0; code <= 6; ++code) {
      SCOPED_TRACE(std::to_string(int(kind)) + " code " + std::to_string(code));
      ASSERT_TRUE(imaging::SaveImage(page, pdf, imaging::SaveSettings{240, 90, code}, nullptr));
      std::string error;
      const QImage back = imaging::LoadImage(pdf, &error);
      ASSERT_FALSE(back.isNull()) << error;
      EXPECT_EQ(imaging::DpiFromDotsPerMeter(back.dotsPerMeterX()), 240);
      // Code 4 is lossy only for grey and colour; on black-and-white it is fax and must be exact.
      const bool jpeg = code == 4 && kind != PageKind::BlackAndWhite;
      if (jpeg) {
        EXPECT_EQ(back.size(), page.size());
      } else {
        EXPECT_EQ(Comparable(back), Comparable(page));
      }
    }
  }
  // A valid header without an image must give a null picture and a reason.
  writeFileBytes(pdf, "%PDF-1.4\nno image here\n");
  std::string error;
  EXPECT_TRUE(imaging::LoadImage(pdf, &error).isNull());
  EXPECT_FALSE(error.empty());
}
