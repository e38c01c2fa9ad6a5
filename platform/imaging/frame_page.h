#pragma once
// A page's image built from the raw frames a scanner sends: one grey or colour frame, or the three
// colour planes of a three-pass scanner. Every frame is checked against its data first: nothing is
// read beyond the bytes that arrived.
#include <QImage>
#include <string>

#include "platform/imaging/scan_frame.h"

namespace imaging {

class FramePage {
 public:
  // Takes one frame's data (a colour plane's data is moved out of `data`). False when the frame
  // does not fit its data (a layout the layer cannot read, not one whole line) or does not fit
  // the page (a frame after a whole page, a plane given twice or of another size than the
  // planes before it, a mix of planes and whole frames): the page is to be refused.
  bool Add(const FrameLayout& layout, std::string& data);
  // The page once its frames are complete; null while they are not. The image is handed over,
  // not shared: the caller may change it (its resolution, say) without a copy of the pixels.
  QImage TakeImage();

 private:
  QImage image_;
  std::string planes_[3];
  int planeBytesPerLine_[3] = {0, 0, 0};
  bool havePlane_[3] = {false, false, false};
  int planeWidth_ = 0;
  int planeLines_ = 0;
};

}  // namespace imaging
