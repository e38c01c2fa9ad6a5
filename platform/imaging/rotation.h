#pragma once
// Turning a page by quarter turns, without loss.
#include <QImage>

namespace imaging {

enum class Rotation { Left90, Half, Right90 };

// The image turned; the resolution of each axis follows its axis.
QImage Rotate(const QImage& image, Rotation rotation);

}  // namespace imaging
