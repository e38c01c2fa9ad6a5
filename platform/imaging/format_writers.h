#pragma once
// One writer per file format, called by SaveImage; each answers false with a reason on failure.
#include <QImage>
#include <string>

#include "platform/imaging/image_settings.h"

namespace imaging::detail {

bool WriteJpeg(const QImage& image, const std::string& path, const SaveSettings& settings, std::string* error);
// The JPEG stream of the image in memory (for PDF pages); empty on failure.
std::string EncodeJpeg(const QImage& image, int quality, int smoothing, int dpi, bool optimalHuffman,
                       std::string* error);
bool WriteTiff(const QImage& image, const std::string& path, const SaveSettings& settings, std::string* error);
// The image (already in the writer's form: black-is-one, grey 8 or RGB 8) coded as one TIFF strip
// with the given compression: Group 4 and Group 3 2-D fax bits (an end-of-line code before each
// row), LZW with early change, as PDF filters decode them. Empty on failure.
std::string EncodeStrip(const QImage& prepared, TiffCompression compression, std::string* error);
bool WritePng(const QImage& image, const std::string& path, const SaveSettings& settings, std::string* error);
bool WriteBmp(const QImage& image, const std::string& path, const SaveSettings& settings, std::string* error);
bool WriteJp2(const QImage& image, const std::string& path, const SaveSettings& settings, std::string* error);
QImage ReadJp2(const std::string& path, std::string* error);
// Size and capture resolution from the header boxes of a JPEG 2000 file (dpi 0 when absent).
bool Jp2Header(const std::string& bytes, int* width, int* height, int* dpiX, int* dpiY);
bool WritePdf(const QImage& image, const std::string& path, const SaveSettings& settings, std::string* error);
// The page image of a one-page PDF as WritePdf writes it.
QImage ReadPdf(const std::string& path, std::string* error);
// A black-and-white image (1 for black) from a fax strip of the given size.
QImage DecodeFaxStrip(const std::string& strip, int width, int height, bool group4, std::string* error);

// Whole-file helpers.
bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string* error);
bool ReadWholeFile(const std::string& path, std::string* bytes);

}  // namespace imaging::detail
