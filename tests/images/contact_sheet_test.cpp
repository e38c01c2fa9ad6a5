// Draws every picture of zlt02 on one PNG sheet in the build folder, so a reviewer can look at the
// whole set: each at its own size and, for the small ones, enlarged beside it.
#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <filesystem>

#include "foundation/companion_zlt02.h"
#include "foundation/ui/companion_images.h"
#include "tests/images/expected_pictures.h"
#include "tests/images/zlt02_fixture.h"

using FolhaDeContatos = ComPastaPrograma;

// Works in two steps: first load and sort the pictures by size, then lay them out. The sheet's
// height must be known before the image is created, so the sums below have to agree with the
// offsets used while drawing.
TEST_F(FolhaDeContatos, WritesEveryPictureToOnePng) {
  const BibliotecaCompanheira zlt02(kArquivoZlt02);
  ASSERT_TRUE(zlt02.carregada()) << zlt02.erro();

  constexpr int kLargura = 1100, kMargem = 16, kCelulaPequena = 266, kAlturaPequena = 100;
  struct Item {
    FiguraEsperada esperada;
    QPixmap figura;
  };
  std::vector<Item> pequenas, grandes;
  for (const FiguraEsperada& e : FigurasEsperadas()) {
    // Glyphs and small pictures are drawn transparent, backgrounds and logos as they are.
    const bool grande = e.largura > 64 || e.altura > 64;
    // The icon case is tested first because an icon is read by another function. A 36x19 glyph
    // counts as small and loses its background colour; the 173x52 logo is wider than 64 and is
    // kept as it is.
    const QPixmap figura = e.icone  ? LerIconeZlt02(zlt02, e.nome).pixmap(e.largura, e.altura)
                           : grande ? QPixmap::fromImage(LerBitmapZlt02(zlt02, e.nome))
                                    : BitmapTransparente(LerBitmapZlt02(zlt02, e.nome));
    ASSERT_FALSE(figura.isNull()) << e.nome;
    (grande ? grandes : pequenas).push_back({e, figura});
  }

  // (1100 - 32) / 266 gives 4 columns.
  const int colunas = (kLargura - 2 * kMargem) / kCelulaPequena;
  // Rounds up so that a partly filled last row still gets space: 54 small pictures give (54 + 3) /
  // 4 = 14 rows.
  const int linhasPequenas = (static_cast<int>(pequenas.size()) + colunas - 1) / colunas;
  int alturaGrandes = 0;
  // The 34 extra pixels hold the caption and the gap: the picture starts 18 below the top of its
  // block, leaving 16 beneath it. The drawing loop for large pictures must advance by the same
  // amount.
  for (const Item& g : grandes) alturaGrandes += g.esperada.altura + 34;
  const int altura = 56 + linhasPequenas * kAlturaPequena + 24 + alturaGrandes + kMargem;

  QImage folha(kLargura, altura, QImage::Format_RGB32);
  // A new QImage has undefined contents, so the whole sheet is filled before anything is drawn.
  folha.fill(QColor(246, 247, 249));
  QPainter p(&folha);
  p.setRenderHint(QPainter::TextAntialiasing);
  QFont titulo(QStringLiteral("DejaVu Sans"));
  titulo.setPixelSize(18);
  titulo.setBold(true);
  QFont legenda(QStringLiteral("DejaVu Sans"));
  legenda.setPixelSize(11);
  p.setFont(titulo);
  p.setPen(QColor(27, 42, 65));
  p.drawText(kMargem, 32, QStringLiteral("zlt02.so: %1 pictures").arg(FigurasEsperadas().size()));

  for (std::size_t i = 0; i < pequenas.size(); ++i) {
    const Item& item = pequenas[i];
    // Cells fill left to right, then down. Item 5 falls in column 1, row 1, so x = 16 + 266 = 282
    // and y = 52 + 100 = 152.
    const int x = kMargem + static_cast<int>(i % static_cast<std::size_t>(colunas)) * kCelulaPequena;
    const int y = 52 + static_cast<int>(i / static_cast<std::size_t>(colunas)) * kAlturaPequena;
    p.fillRect(x, y, kCelulaPequena - 8, kAlturaPequena - 8, Qt::white);
    p.setPen(QColor(214, 218, 224));
    // One less than the filled box in both directions, because drawRect with a one-pixel pen
    // covers width + 1 pixels; the outline then lies on the box's own edge.
    p.drawRect(x, y, kCelulaPequena - 9, kAlturaPequena - 9);
    // Button-face swatch behind the actual size, as the picture sits on a button or form.
    p.fillRect(x + 8, y + 8, item.esperada.largura + 8, item.esperada.altura + 8, QColor(239, 239, 239));
    p.drawPixmap(x + 12, y + 12, item.figura);
    // Enlarged copy, whole pixels, to judge the drawing.
    const int zoom = std::max(1, std::min(4, std::min(64 / item.esperada.altura, 150 / item.esperada.largura)));
    // The zoom is the largest whole factor from 1 to 4 that keeps the copy within 150x64. A 32x16
    // glyph gets min(64 / 16, 150 / 32) = 4, a 36x19 one gets 64 / 19 = 3, and a 32x32 icon gets
    // 2.
    p.drawPixmap(
        QRect(x + item.esperada.largura + 36, y + 8, item.esperada.largura * zoom, item.esperada.altura * zoom),
        item.figura);
    p.setFont(legenda);
    p.setPen(QColor(74, 85, 99));
    // The y given to drawText is the baseline: 86 pixels into the cell, below the enlarged copy,
    // which ends at 72 or less.
    p.drawText(x + 8, y + kAlturaPequena - 14,
               QStringLiteral("%1 %2  %3x%4 %5b")
                   .arg(item.esperada.icone ? QStringLiteral("icon") : QStringLiteral("bmp"),
                        QString::fromLatin1(item.esperada.nome))
                   .arg(item.esperada.largura)
                   .arg(item.esperada.altura)
                   .arg(item.esperada.bits));
  }

  int y = 52 + linhasPequenas * kAlturaPequena + 16;
  for (const Item& item : grandes) {
    p.setFont(legenda);
    p.setPen(QColor(74, 85, 99));
    p.drawText(kMargem, y + 12,
               QStringLiteral("bmp %1  %2x%3 %4b")
                   .arg(QString::fromLatin1(item.esperada.nome))
                   .arg(item.esperada.largura)
                   .arg(item.esperada.altura)
                   .arg(item.esperada.bits));
    p.setPen(QColor(214, 218, 224));
    // The frame runs one pixel outside the picture on all sides, so it hides none of its edge.
    p.drawRect(kMargem - 1, y + 17, item.esperada.largura + 1, item.esperada.altura + 1);
    p.drawPixmap(kMargem, y + 18, item.figura);
    y += item.esperada.altura + 34;
  }
  // Painting is finished before the image is read for saving.
  p.end();

  // Written one level above the program's folder.
  const std::filesystem::path saida = std::filesystem::path(pasta_).parent_path() / "contact-sheet.png";
  ASSERT_TRUE(folha.save(QString::fromStdString(saida.string()), "PNG"));
  EXPECT_GT(std::filesystem::file_size(saida), 1000u);
}
