// Quarter turns are exact: four left turns give the same picture back.
#include "platform/imaging/rotation.h"

#include <gtest/gtest.h>

#include "tests/platform/imaging/sample_images.h"

using imaging::Rotate;
using imaging::Rotation;

// Turns a page by quarter and half turns and compares corners, size and resolution with the
// original. One left turn makes 64 x 48 into 48 x 64, and a half turn brings pixel (63, 47) to the
// origin. Turns that cancel out must restore each pixel.
TEST(Rotation, TurnsAreExactAndSwapAxes) {
  for (auto kind : {imaging::PageKind::BlackAndWhite, imaging::PageKind::Gray, imaging::PageKind::Color}) {
    QImage page = SamplePage(kind, 200, 64, 48);
    // X stays at 200 dpi, so reading 100 after one turn proves the resolutions swapped too.
    page.setDotsPerMeterY(imaging::DotsPerMeter(100));
    QImage turned = page;
    for (int i = 0; i < 4; ++i) {
      turned = Rotate(turned, Rotation::Left90);
      if (i == 0) {
        EXPECT_EQ(turned.size(), QSize(48, 64));
        EXPECT_EQ(imaging::DpiFromDotsPerMeter(turned.dotsPerMeterX()), 100);
        // The top-right corner comes to the top-left.
        EXPECT_EQ(turned.pixel(0, 0), page.pixel(63, 0));
      }
    }
    EXPECT_EQ(Comparable(turned), Comparable(page));
    EXPECT_EQ(Comparable(Rotate(Rotate(page, Rotation::Left90), Rotation::Right90)), Comparable(page));
    const QImage half = Rotate(page, Rotation::Half);
    EXPECT_EQ(half.pixel(0, 0), page.pixel(63, 47));
    EXPECT_EQ(Comparable(Rotate(half, Rotation::Half)), Comparable(page));
  }
}
