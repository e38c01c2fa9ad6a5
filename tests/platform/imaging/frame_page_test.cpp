// A page built from its frames is handed over whole: the scanner layer sets its resolution and
// hands it on without a second copy of its pixels.
#include "platform/imaging/frame_page.h"

#include <gtest/gtest.h>

#include <string>

using namespace imaging;

TEST(FramePage, TheImageIsHandedOverNotShared) {
  struct Case {
    const char* name;
    FrameLayout layout;
  };
  const Case cases[] = {{"grey", {kFrameGray, 4, 4, 8}}, {"colour", {kFrameRgb, 12, 4, 8}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FramePage page;
    std::string data(std::size_t(c.layout.bytesPerLine) * 3, '\x40');
    ASSERT_TRUE(page.Add(c.layout, data));
    QImage image = page.TakeImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(4, 3));
    EXPECT_TRUE(image.isDetached()) << "the page still shares the image: changing it copies every pixel";
    const uchar* pixels = image.constBits();
    image.setDotsPerMeterX(5906);
    EXPECT_EQ(image.constBits(), pixels);
  }
}
