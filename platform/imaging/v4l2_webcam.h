#pragma once
// Webcams through Video4Linux2: the video device nodes that capture video, a live preview that
// hands every frame to the event loop's thread, and a single frame on request.
#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "platform/imaging/webcam.h"

namespace imaging {

class V4l2Stream;

class V4l2Webcam : public WebcamSource {
 public:
  // Cameras are the nodes video0, video1, ... of `deviceFolder` whose driver captures video.
  explicit V4l2Webcam(std::string deviceFolder = "/dev");
  ~V4l2Webcam() override;

  // The cameras' names as their drivers give them, in the order of their node numbers.
  std::vector<std::string> ListCameras() override;
  // Index into the last listing (a listing is made when none was).
  bool Start(size_t index, std::function<void(const QImage&)> onFrame, std::string* error) override;
  void Stop() override;

 private:
  std::string folder_;
  std::vector<std::string> paths_;
  bool listed_ = false;
  std::unique_ptr<V4l2Stream> stream_;
};

// Captures one frame from the camera at `devicePath`, waiting at most `timeoutMs` for it. A null
// image with a reason when the device is missing, is no camera, or sends no usable frame.
QImage CaptureFrame(const std::string& devicePath, int timeoutMs, std::string* error);

}  // namespace imaging
