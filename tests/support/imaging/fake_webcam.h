#pragma once
// A webcam for tests: a list of camera names and frames handed over on request.
#include <string>
#include <vector>

#include "platform/imaging/webcam.h"

namespace imaging {

class FakeWebcam : public WebcamSource {
 public:
  std::vector<std::string> cameras = {"Fake Camera"};
  bool startFails = false;
  int running = -1;  // index of the running camera, -1 when stopped
  int starts = 0;

  std::vector<std::string> ListCameras() override { return cameras; }
  bool Start(size_t index, std::function<void(const QImage&)> onFrame, std::string* error) override;
  void Stop() override;
  // Hands a frame to the running camera's receiver; false when no camera runs.
  bool Deliver(const QImage& frame);

 private:
  std::function<void(const QImage&)> onFrame_;
};

}  // namespace imaging
