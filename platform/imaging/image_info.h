#pragma once
// Size and resolution of a page file, read from its header without decoding the picture.
#include <string>

namespace imaging {

struct ImageInfo {
  int width = 0;   // pixels
  int height = 0;  // pixels
  int dpiX = 0;    // 0 when the file carries no resolution
  int dpiY = 0;
};

// Reads the header of a file in any of the formats SaveImage writes; false when the file cannot
// be read or is not in the format its extension names.
bool ReadImageInfo(const std::string& path, ImageInfo* info);

}  // namespace imaging
