#pragma once
// The kinds of image and the request outcomes of a scanner, shared by the scanner layer and its
// SANE helper process (which links no Qt).
namespace imaging {

// Kind of image asked of the scanner: black and white, grey, colour.
enum class PixelType { BlackAndWhite = 0, Gray = 1, Color = 2 };

// How a request to the device ended.
enum class ScanStatus {
  Good,
  NoDocuments,  // nothing (more) in the feeder
  Jammed,
  CoverOpen,
  Busy,
  Cancelled,
  NoDevice,  // no device of that name, or it cannot be opened
  Failed,    // any other device or transfer failure
  Damaged,   // data that does not fit the frame it came in, or more than a page can carry
};

}  // namespace imaging
