#pragma once
// Page files: writing an image in the format its extension names, with the station's settings,
// and loading one back.
#include <QImage>
#include <string>

#include "platform/imaging/image_settings.h"

namespace imaging {

// The three kinds of page the scanners deliver.
enum class PageKind { BlackAndWhite, Gray, Color };
PageKind KindOf(const QImage& image);

// The image in the forms the writers take: one bit a pixel with 1 for black; 8-bit grey; 8-bit RGB.
QImage AsBlackIsOne(const QImage& image);
QImage AsGray8(const QImage& image);
QImage AsRgb888(const QImage& image);

// Writes the image as `path` in the format its extension names: "jpg"/"jpeg", "tif"/"tiff",
// "png", "bmp", "jp2"/"j2k", "pdf". A file left half-written by a failure is removed. Answers false
// with a reason in `error` on an unknown extension or a failed write.
bool SaveImage(const QImage& image, const std::string& path, const SaveSettings& settings, std::string* error);

// Loads a page file written in one of those formats (of PDF files, the one-page files written by
// SaveImage). The image carries the file's resolution. A null image and a reason in `error` on failure.
QImage LoadImage(const std::string& path, std::string* error);

// Dots per metre for a resolution in dots per inch, and back (rounded).
int DotsPerMeter(int dpi);
int DpiFromDotsPerMeter(int dotsPerMeter);

}  // namespace imaging
