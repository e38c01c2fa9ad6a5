// Camera frames: packed YUV 4:2:2 and motion-JPEG to pictures, and the fixed preview frame cut
// from or padded around the picture's centre.
#include "platform/imaging/webcam_frame.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdlib>
#include <vector>

namespace {

// A picture whose pixel (x, y) carries its own coordinates, so that a moved pixel shows where it
// came from.
QImage Coordenadas(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x % 256, y % 256, 200));
  return img;
}

TEST(QuadroWebcam, RecorteOuMolduraNoCentro) {
  struct Caso {
    int w, h;
    int ox, oy;  // where the picture's corner lands on the canvas (negative: cut off)
  };
  const Caso casos[] = {
      {640, 480, -144, -96},  // larger: the centre is kept
      {320, 240, 16, 24},     // smaller: 16 black columns each side, 24 black rows above and below
      {352, 288, 0, 0},       // the size itself: unchanged
      {353, 289, 0, 0},       // one more: the last column and row are cut
      {351, 287, 0, 0},       // one less: a black column and row at the right and bottom
      {400, 200, -24, 44},    // wider but shorter: cut at the sides, black above and below
      {2, 2, 175, 143},
  };
  for (const auto& c : casos) {
    const QImage out = imaging::CenterOnCanvas(Coordenadas(c.w, c.h));
    ASSERT_EQ(out.size(), QSize(352, 288)) << c.w << "x" << c.h;
    for (int y : {0, 1, 143, 286, 287}) {
      for (int x : {0, 1, 175, 350, 351}) {
        const int sx = x - c.ox;
        const int sy = y - c.oy;
        const bool dentro = sx >= 0 && sy >= 0 && sx < c.w && sy < c.h;
        const QRgb esperado = dentro ? qRgb(sx % 256, sy % 256, 200) : qRgb(0, 0, 0);
        EXPECT_EQ(out.pixel(x, y), esperado) << c.w << "x" << c.h << " at " << x << "," << y;
      }
    }
  }
  const QImage vazio = imaging::CenterOnCanvas(QImage());
  EXPECT_EQ(vazio.size(), QSize(352, 288));
  EXPECT_EQ(vazio.pixel(176, 144), qRgb(0, 0, 0));
}

TEST(QuadroWebcam, YuyvParaCores) {
  struct Caso {
    uint8_t y, u, v;
    QRgb rgb;
  };
  const Caso casos[] = {
      {16, 128, 128, qRgb(0, 0, 0)},  {235, 128, 128, qRgb(255, 255, 255)}, {126, 128, 128, qRgb(128, 128, 128)},
      {81, 90, 240, qRgb(255, 0, 0)}, {145, 54, 34, qRgb(0, 255, 0)},       {41, 240, 110, qRgb(0, 0, 255)},
  };
  for (const auto& c : casos) {
    // Two rows of two pixels, with padding at the end of each row.
    const std::vector<uint8_t> dados = {c.y, c.u, c.y, c.v, 9, 9, c.y, c.u, c.y, c.v, 9, 9};
    std::string erro;
    const QImage img = imaging::YuyvToImage(dados.data(), dados.size(), 2, 2, 6, &erro);
    ASSERT_FALSE(img.isNull()) << erro;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) {
        const QRgb p = img.pixel(x, y);
        EXPECT_NEAR(qRed(p), qRed(c.rgb), 2) << int(c.y) << "," << int(c.u) << "," << int(c.v);
        EXPECT_NEAR(qGreen(p), qGreen(c.rgb), 2) << int(c.y) << "," << int(c.u) << "," << int(c.v);
        EXPECT_NEAR(qBlue(p), qBlue(c.rgb), 2) << int(c.y) << "," << int(c.u) << "," << int(c.v);
      }
  }
  // Each pixel of a pair keeps its own brightness.
  const std::vector<uint8_t> par = {16, 128, 235, 128};
  std::string erro;
  const QImage img = imaging::YuyvToImage(par.data(), par.size(), 2, 1, 0, &erro);
  EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(1, 0), qRgb(255, 255, 255));
}

TEST(QuadroWebcam, YuyvCurtoOuTamanhoInvalidoRecusado) {
  const std::vector<uint8_t> dados(2 * 4 * 2 - 1, 128);
  std::string erro;
  EXPECT_TRUE(imaging::YuyvToImage(dados.data(), dados.size(), 4, 2, 0, &erro).isNull());
  EXPECT_FALSE(erro.empty());
  for (auto [w, h, bpl] : {std::tuple{3, 1, 0}, {0, 1, 0}, {2, -1, 0}, {4, 1, 4}}) {
    erro.clear();
    EXPECT_TRUE(imaging::YuyvToImage(dados.data(), dados.size(), w, h, bpl, &erro).isNull()) << w << "x" << h;
    EXPECT_FALSE(erro.empty());
  }
  erro.clear();
  EXPECT_TRUE(imaging::YuyvToImage(nullptr, 0, 2, 1, 0, &erro).isNull());
}

// A JPEG stream with the standard Huffman tables, as a camera's encoder writes it.
std::string JpegPadrao(const QImage& origem) {
  const QImage img = origem.convertToFormat(QImage::Format_RGB888);
  jpeg_compress_struct cinfo;
  jpeg_error_mgr erro;
  cinfo.err = jpeg_std_error(&erro);
  jpeg_create_compress(&cinfo);
  unsigned char* saida = nullptr;
  unsigned long tamanho = 0;
  jpeg_mem_dest(&cinfo, &saida, &tamanho);
  cinfo.image_width = JDIMENSION(img.width());
  cinfo.image_height = JDIMENSION(img.height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  cinfo.optimize_coding = FALSE;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW linha = const_cast<JSAMPROW>(img.constScanLine(int(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &linha, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string bytes(reinterpret_cast<const char*>(saida), tamanho);
  std::free(saida);
  return bytes;
}

// Removes every DHT segment before the scan data, as motion-JPEG cameras send their frames.
std::string SemTabelasHuffman(const std::string& jpeg) {
  std::string out = jpeg.substr(0, 2);
  size_t i = 2;
  while (i + 4 <= jpeg.size() && uint8_t(jpeg[i]) == 0xFF) {
    const uint8_t marcador = uint8_t(jpeg[i + 1]);
    const size_t tamanho = (size_t(uint8_t(jpeg[i + 2])) << 8) | uint8_t(jpeg[i + 3]);
    if (marcador == 0xDA) break;
    if (marcador != 0xC4) out += jpeg.substr(i, 2 + tamanho);
    i += 2 + tamanho;
  }
  return out + jpeg.substr(i);
}

TEST(QuadroWebcam, MjpegComESemTabelas) {
  QImage origem(64, 48, QImage::Format_RGB888);
  origem.fill(QColor(200, 40, 40));
  std::string erro;
  const std::string jpeg = JpegPadrao(origem);
  const std::string semTabelas = SemTabelasHuffman(jpeg);
  ASSERT_LT(semTabelas.size(), jpeg.size());
  ASSERT_EQ(semTabelas.find("\xFF\xC4"), std::string::npos);
  for (const std::string& quadro : {jpeg, semTabelas}) {
    const QImage img = imaging::MjpegToImage(reinterpret_cast<const uint8_t*>(quadro.data()), quadro.size(), &erro);
    ASSERT_EQ(img.size(), QSize(64, 48)) << erro;
    const QRgb p = img.pixel(32, 24);
    EXPECT_NEAR(qRed(p), 200, 6);
    EXPECT_NEAR(qGreen(p), 40, 6);
    EXPECT_NEAR(qBlue(p), 40, 6);
  }
  const std::string lixo = "not a picture";
  EXPECT_TRUE(imaging::MjpegToImage(reinterpret_cast<const uint8_t*>(lixo.data()), lixo.size(), &erro).isNull());
  EXPECT_FALSE(erro.empty());
}

}  // namespace
