#pragma once
// Camera frames as pictures: the raw formats a camera delivers (packed YUV 4:2:2 and motion-JPEG)
// converted to a QImage, and the preview frame of fixed size around the picture's centre.
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <string>

namespace imaging {

inline constexpr int kWebcamFrameWidth = 352;
inline constexpr int kWebcamFrameHeight = 288;

// Packed Y0 U Y1 V samples (two pixels in four bytes, BT.601 limited range) to an RGB picture.
// `bytesPerLine` 0 means width * 2. A null image with a reason when the data is too short or the
// size is not usable.
QImage YuyvToImage(const uint8_t* data, size_t size, int width, int height, int bytesPerLine, std::string* error);

// One motion-JPEG frame (a JPEG stream, possibly without its Huffman tables) to a picture.
QImage MjpegToImage(const uint8_t* data, size_t size, std::string* error);

// The picture placed with its centre on the centre of a black canvas of width x height: a larger
// picture loses its edges, a smaller one gets a black border; nothing is scaled. Where the size
// difference is odd, the extra column or row is taken from (or added at) the right or bottom.
QImage CenterOnCanvas(const QImage& picture, int width = kWebcamFrameWidth, int height = kWebcamFrameHeight);

}  // namespace imaging
