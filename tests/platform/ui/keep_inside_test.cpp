#include "platform/ui/keep_inside.h"

#include <gtest/gtest.h>

namespace {

// A 730 x 417 form centred on a window near the right edge of a 1280 x 1024 screen runs past it.
TEST(KeepInside, MovesAWindowBackOntoTheArea) {
  const QRect tela(0, 0, 1280, 1024);
  const QSize forma(730, 440);
  struct Caso {
    QPoint desejado, esperado;
  };
  for (const Caso& c : {Caso{{576, 300}, {550, 300}},  // past the right edge
                        Caso{{100, 300}, {100, 300}},  // already inside
                        Caso{{-40, -10}, {0, 0}},      // past the top-left corner
                        Caso{{600, 900}, {550, 584}}}) {
    EXPECT_EQ(ui::KeepInside(c.desejado, forma, tela), c.esperado) << c.desejado.x() << "," << c.desejado.y();
  }
  // A second screen to the right, and a frame larger than the area.
  EXPECT_EQ(ui::KeepInside({2500, 10}, forma, QRect(1280, 0, 1024, 768)), QPoint(1280 + 1024 - 730, 10));
  EXPECT_EQ(ui::KeepInside({50, 50}, QSize(2000, 2000), tela), QPoint(0, 0));
}

}  // namespace
