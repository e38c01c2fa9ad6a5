// Page files: every format keeps the picture, its size and its resolution; the compression code
// reads per format as the station's table says.
#include "platform/imaging/image_file.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include "platform/imaging/image_info.h"
#include "tests/platform/imaging/sample_images.h"
#include "tests/support/imaging/tabelas_huffman.h"
#include "tests/support/temp_dir.h"

using imaging::PageKind;
using imaging::SaveSettings;

namespace {

// Saves generated pages through SaveImage and checks the result in three ways: ReadImageInfo for
// size and resolution, LoadImage for pixels, and the raw bytes or libtiff for the compression that
// was picked. A test creates its own TempDir, and several reuse one file name across their cases,
// so a file must be read before the next save replaces it. The two lists here are crossed by the
// first test, and the failure test walks the extensions again.
const PageKind kKinds[] = {PageKind::BlackAndWhite, PageKind::Gray, PageKind::Color};
const char* const kExtensions[] = {"jpg", "tif", "png", "bmp", "jp2", "pdf"};

std::string KindName(PageKind k) {
  return k == PageKind::BlackAndWhite ? "bw" : k == PageKind::Gray ? "gray" : "color";
}

// Gives -1 when libtiff can't open the file, a value no expected tag has. The variable must be 16
// bits wide because libtiff writes through the pointer unchecked, and the Defaulted call still
// yields a value if the tag is absent.
int TiffCompressionTag(const std::string& path) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return -1;
  uint16_t c = 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &c);
  TIFFClose(tif);
  return c;
}

// The FLEVEL bits of the zlib header of a PNG file's first data chunk.
int PngFlevel(const std::string& bytes) {
  // The four letters of the chunk type are followed by its data, so idat + 4 is the first zlib
  // header byte and idat + 5 the second. The top two bits of that byte are the level mark: 0x9C >>
  // 6 gives 2.
  const size_t idat = bytes.find("IDAT");
  return idat == std::string::npos ? -1 : (uint8_t(bytes[idat + 5]) >> 6);
}

}  // namespace

TEST(ImageFile, EveryFormatKeepsSizeResolutionAndLosslessPixels) {
  TempDir dir;
  for (PageKind kind : kKinds) {
    const QImage page = SamplePage(kind, 200);
    for (const char* ext : kExtensions) {
      SCOPED_TRACE(KindName(kind) + "." + ext);
      const std::string path = dir.file(KindName(kind) + "." + ext);
      std::string error;
      ASSERT_TRUE(imaging::SaveImage(page, path, SaveSettings{200, 85, 0}, &error)) << error;
      imaging::ImageInfo info;
      ASSERT_TRUE(imaging::ReadImageInfo(path, &info));
      EXPECT_EQ(info.width, 64);
      EXPECT_EQ(info.height, 48);
      EXPECT_EQ(info.dpiX, 200);
      EXPECT_EQ(info.dpiY, 200);
      const QImage back = imaging::LoadImage(path, &error);
      ASSERT_FALSE(back.isNull()) << error;
      // Images hold whole dots per metre, so 200 dpi becomes about 7874 and has to round back to
      // exactly 200.
      EXPECT_EQ(imaging::DpiFromDotsPerMeter(back.dotsPerMeterX()), 200);
      // The std::string makes this compare text instead of pointers. Only jpg is let off: jp2 has
      // to come back exact even with quality 85.
      if (std::string(ext) != "jpg") {
        EXPECT_EQ(Comparable(back), Comparable(page));
      }
    }
  }
}

TEST(ImageFile, TiffCompressionTableAndRoundTrip) {
  TempDir dir;
  struct Case {
    PageKind kind;
    int code;
    int tag;
  };
  // One code can mean different things per kind: 4 is fax for black-and-white but no compression
  // for grey, and 7 is JPEG for colour only. Codes outside the table, such as 9, 45 and -1, must
  // fall back to no compression instead of failing the save.
  const Case cases[] = {
      {PageKind::BlackAndWhite, 0, COMPRESSION_NONE},
      {PageKind::BlackAndWhite, 1, COMPRESSION_CCITTRLE},
      {PageKind::BlackAndWhite, 2, COMPRESSION_CCITTFAX3},
      {PageKind::BlackAndWhite, 3, COMPRESSION_CCITTFAX3},
      {PageKind::BlackAndWhite, 4, COMPRESSION_CCITTFAX4},
      {PageKind::BlackAndWhite, 5, COMPRESSION_LZW},
      {PageKind::BlackAndWhite, 7, COMPRESSION_NONE},
      {PageKind::BlackAndWhite, 8, COMPRESSION_PACKBITS},
      {PageKind::BlackAndWhite, 9, COMPRESSION_NONE},
      {PageKind::BlackAndWhite, 45, COMPRESSION_NONE},
      {PageKind::Gray, 4, COMPRESSION_NONE},
      {PageKind::Gray, 5, COMPRESSION_LZW},
      {PageKind::Gray, 6, COMPRESSION_JPEG},
      {PageKind::Color, 7, COMPRESSION_JPEG},
      {PageKind::Color, 8, COMPRESSION_PACKBITS},
      {PageKind::Color, -1, COMPRESSION_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(KindName(c.kind) + " code " + std::to_string(c.code));
    const QImage page = SamplePage(c.kind);
    const std::string path = dir.file("t.tif");
    std::string error;
    ASSERT_TRUE(imaging::SaveImage(page, path, SaveSettings{300, 90, c.code}, &error)) << error;
    EXPECT_EQ(TiffCompressionTag(path), c.tag);
    const QImage back = imaging::LoadImage(path, &error);
    ASSERT_FALSE(back.isNull()) << error;
    // JPEG loses detail, so only the size can be compared there; the other compressions must
    // return identical pixels.
    if (c.tag != COMPRESSION_JPEG) {
      EXPECT_EQ(Comparable(back), Comparable(page));
    } else {
      EXPECT_EQ(back.size(), page.size());
    }
  }
}

TEST(ImageFile, PngLevelIsCodeDividedByTen) {
  TempDir dir;
  // zlib marks levels 0-1, 2-5, 6 and 7-9 with the values 0 to 3.
  const std::pair<int, int> cases[] = {{0, 0}, {19, 0}, {45, 1}, {60, 2}, {90, 3}, {250, 3}};
  // Integer division picks the level: 19 gives 1 (mark 0), 45 gives 4 (mark 1) and 60 gives 6
  // (mark 2). 250 would give 25, beyond zlib's top level of 9, and must still save with mark 3.
  for (auto [code, flevel] : cases) {
    const std::string path = dir.file("p.png");
    ASSERT_TRUE(imaging::SaveImage(SamplePage(PageKind::Color), path, SaveSettings{150, 75, code}, nullptr));
    EXPECT_EQ(PngFlevel(readFileBytes(path)), flevel) << "code " << code;
  }
}

TEST(ImageFile, PdfCompressionTable) {
  TempDir dir;
  struct Case {
    PageKind kind;
    int code;
    const char* filter;  // "" for none
  };
  // The codes differ from the TIFF ones: here 2 is Group 4 (/K -1), while 3 and 4 on
  // black-and-white are mixed Group 3 (/K 4). Fax and run-length codes on grey or colour pages
  // leave the stream unfiltered.
  const Case cases[] = {
      {PageKind::BlackAndWhite, 0, ""},
      {PageKind::BlackAndWhite, 1, "/RunLengthDecode"},
      {PageKind::Gray, 1, ""},
      {PageKind::BlackAndWhite, 2, "/K -1"},
      {PageKind::Color, 2, ""},
      {PageKind::BlackAndWhite, 3, "/K 4"},
      {PageKind::BlackAndWhite, 4, "/K 4"},
      {PageKind::Gray, 4, "/DCTDecode"},
      {PageKind::Color, 4, "/DCTDecode"},
      {PageKind::Color, 5, "/LZWDecode"},
      {PageKind::BlackAndWhite, 5, "/LZWDecode"},
      {PageKind::Color, 6, ""},
      {PageKind::BlackAndWhite, 45, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(KindName(c.kind) + " code " + std::to_string(c.code));
    const std::string path = dir.file("p.pdf");
    std::string error;
    ASSERT_TRUE(imaging::SaveImage(SamplePage(c.kind), path, SaveSettings{300, 80, c.code}, &error)) << error;
    const std::string pdf = readFileBytes(path);
    // Starting at the image's own entry keeps filters of earlier objects out of the search. If
    // there is no image, find gives npos and substr throws, which fails the test.
    const std::string dict = pdf.substr(pdf.find("/Subtype /Image"), 300);
    if (*c.filter) {
      EXPECT_NE(dict.find(c.filter), std::string::npos) << dict;
    } else {
      EXPECT_EQ(dict.find("/Filter"), std::string::npos) << dict;
    }
    imaging::ImageInfo info;
    ASSERT_TRUE(imaging::ReadImageInfo(path, &info));
    EXPECT_EQ(info.dpiX, 300);
  }
}

TEST(ImageFile, JpegQualityShapesTheFile) {
  TempDir dir;
  const QImage page = SamplePage(PageKind::Color, 300, 300, 200);
  ASSERT_TRUE(imaging::SaveImage(page, dir.file("low.jpg"), SaveSettings{300, 10, 0}, nullptr));
  ASSERT_TRUE(imaging::SaveImage(page, dir.file("high.jpg"), SaveSettings{300, 95, 0}, nullptr));
  // Doubling the low-quality size demands a clear gap, so a difference of a few bytes would not
  // pass.
  EXPECT_LT(readFileBytes(dir.file("low.jpg")).size() * 2, readFileBytes(dir.file("high.jpg")).size());
}

TEST(ImageFile, JpegHuffmanTablesAreTheStandardOnesUnlessMadeForTheImage) {
  TempDir dir;
  for (PageKind kind : {PageKind::Color, PageKind::Gray}) {
    const QImage page = SamplePage(kind, 300, 300, 200);
    SaveSettings padrao{300, 75, 0};
    SaveSettings feitas = padrao;
    // The two settings differ in this flag alone, so any change in tables or size comes from it.
    feitas.jpegOptimalHuffman = true;
    ASSERT_TRUE(imaging::SaveImage(page, dir.file("padrao.jpg"), padrao, nullptr));
    ASSERT_TRUE(imaging::SaveImage(page, dir.file("feitas.jpg"), feitas, nullptr));
    const std::string comPadrao = readFileBytes(dir.file("padrao.jpg"));
    const std::string comFeitas = readFileBytes(dir.file("feitas.jpg"));
    EXPECT_TRUE(TabelasDcPadrao(comPadrao));
    EXPECT_FALSE(TabelasDcPadrao(comFeitas));
    EXPECT_LT(comFeitas.size(), comPadrao.size());
    // The same picture either way.
    std::string error;
    // Huffman coding is lossless, so different tables may change the bytes but not one decoded
    // pixel.
    EXPECT_EQ(Comparable(imaging::LoadImage(dir.file("padrao.jpg"), &error)),
              Comparable(imaging::LoadImage(dir.file("feitas.jpg"), &error)));
  }
}

TEST(ImageFile, UnknownFormatOrUnwritablePathFailsWithReason) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(imaging::SaveImage(SamplePage(PageKind::Gray), dir.file("page.xyz"), {}, &error));
  EXPECT_NE(error.find("page.xyz"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.file("page.xyz")));
  for (const char* ext : kExtensions) {
    // Without this, the message from an earlier failure would satisfy the check that this save
    // gave a reason.
    error.clear();
    EXPECT_FALSE(imaging::SaveImage(SamplePage(PageKind::Gray), dir.file(std::string("none/p.") + ext), {}, &error))
        << ext;
    EXPECT_FALSE(error.empty()) << ext;
  }
  imaging::ImageInfo info;
  // The extension promises a PNG but the content is plain text, so the name alone must not be
  // enough to succeed.
  writeFileBytes(dir.file("fake.png"), "not a picture");
  EXPECT_FALSE(imaging::ReadImageInfo(dir.file("fake.png"), &info));
}

TEST(ImageFile, BareJpeg2000CodeStreamKeepsSizeAndPixels) {
  TempDir dir;
  const QImage page = SamplePage(PageKind::Color, 300);
  const std::string path = dir.file("p.j2k");
  std::string error;
  ASSERT_TRUE(imaging::SaveImage(page, path, SaveSettings{300, 80, 0}, &error)) << error;
  // The bare code stream has no file-format boxes, and so no place for a resolution.
  EXPECT_NE(readFileBytes(path).substr(0, 2), std::string("\0\0", 2));
  imaging::ImageInfo info;
  ASSERT_TRUE(imaging::ReadImageInfo(path, &info));
  EXPECT_EQ(info.width, 64);
  EXPECT_EQ(info.height, 48);
  // The page was saved at 300 dpi; 0 is how ReadImageInfo reports that the file states none.
  EXPECT_EQ(info.dpiX, 0);
  const QImage back = imaging::LoadImage(path, &error);
  ASSERT_FALSE(back.isNull()) << error;
  EXPECT_EQ(Comparable(back), Comparable(page));
}
