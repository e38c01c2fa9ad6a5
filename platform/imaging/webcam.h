#pragma once
// Webcam source: the cameras attached, a live preview of one of them, and its current frame.
#include <QImage>
#include <functional>
#include <string>
#include <vector>

namespace imaging {

class WebcamSource {
 public:
  virtual ~WebcamSource() = default;
  // Names of the video input devices, in the order the system reports them.
  virtual std::vector<std::string> ListCameras() = 0;
  // Starts (or restarts) the camera of that index; every new frame goes to `onFrame` on the
  // thread that runs the event loop. False with a reason when the camera cannot be started.
  virtual bool Start(size_t index, std::function<void(const QImage&)> onFrame, std::string* error) = 0;
  // Stops the running camera, if any.
  virtual void Stop() = 0;
};

}  // namespace imaging
