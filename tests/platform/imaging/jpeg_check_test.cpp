// A page that arrives as damaged JPEG data is recognised by the decoder's warning names.
#include "platform/imaging/jpeg_check.h"

#include <gtest/gtest.h>

#include "platform/imaging/image_file.h"
#include "tests/platform/imaging/sample_images.h"
#include "tests/support/temp_dir.h"

TEST(JpegCheck, DamagedDataIsToldFromSoundData) {
  TempDir dir;
  ASSERT_TRUE(imaging::SaveImage(SamplePage(imaging::PageKind::Color, 300, 200, 150), dir.file("p.jpg"),
                                 imaging::SaveSettings{300, 90, 0}, nullptr));
  const std::string sound = readFileBytes(dir.file("p.jpg"));
  std::string warning = "x";
  QImage image = imaging::DecodeJpeg(sound, &warning);
  EXPECT_EQ(image.size(), QSize(200, 150));
  EXPECT_EQ(warning, "");
  EXPECT_FALSE(imaging::IsDamagedJpegWarning(warning));

  // Cut short: the data segment ends early, then the file.
  image = imaging::DecodeJpeg(sound.substr(0, sound.size() * 2 / 3), &warning);
  EXPECT_FALSE(image.isNull());
  EXPECT_TRUE(warning == "JWRN_JPEG_EOF" || warning == "JWRN_HIT_MARKER") << warning;
  EXPECT_TRUE(imaging::IsDamagedJpegWarning(warning));

  // An unknown JFIF major revision (the byte after "JFIF\0").
  std::string revised = sound;
  revised[revised.find("JFIF") + 5] = 3;
  imaging::DecodeJpeg(revised, &warning);
  EXPECT_EQ(warning, "JWRN_JFIF_MAJOR");
  EXPECT_TRUE(imaging::IsDamagedJpegWarning(warning));

  // Bits that form no Huffman code in the middle of the coded data.
  std::string broken = sound;
  for (size_t i = broken.size() / 2; i < broken.size() / 2 + 32; i += 2) broken.replace(i, 2, "\xFF\x00");
  imaging::DecodeJpeg(broken, &warning);
  EXPECT_TRUE(imaging::IsDamagedJpegWarning(warning)) << warning;

  // Stray bytes before a marker are a warning of another kind, not counted as damage.
  broken = sound;
  broken[broken.size() / 2] = char(0xFF);
  broken[broken.size() / 2 + 1] = char(0xD5);
  imaging::DecodeJpeg(broken, &warning);
  EXPECT_EQ(warning, "JWRN_EXTRANEOUS_DATA");
  EXPECT_FALSE(imaging::IsDamagedJpegWarning(warning));

  EXPECT_TRUE(imaging::DecodeJpeg("not a jpeg", &warning).isNull());
  EXPECT_FALSE(imaging::IsDamagedJpegWarning("JWRN_ADOBE_XFORM"));
}
