/*
 * Keeps the receiver given to Start and calls it directly from Deliver, on the caller's thread,
 * until Stop drops it.
 */
#include "tests/support/imaging/fake_webcam.h"

namespace imaging {

bool FakeWebcam::Start(size_t index, std::function<void(const QImage&)> onFrame, std::string* error) {
  // A refused start leaves a camera already running, and its receiver, untouched.
  if (startFails || index >= cameras.size()) {
    *error = "camera cannot be started";
    return false;
  }
  running = int(index);
  ++starts;
  onFrame_ = std::move(onFrame);
  return true;
}

void FakeWebcam::Stop() {
  running = -1;
  onFrame_ = nullptr;
}

bool FakeWebcam::Deliver(const QImage& frame) {
  if (running < 0 || !onFrame_) return false;
  onFrame_(frame);
  return true;
}

}  // namespace imaging
