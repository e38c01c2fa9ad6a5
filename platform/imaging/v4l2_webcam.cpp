/*
 * Finds cameras among the video nodes of a folder and takes pictures from them through kernel
 * buffers mapped into the process. A stream object owns the descriptor, the mappings and the
 * agreed format; opening it fixes the format, maps and queues the buffers, then starts streaming.
 * Each frame is dequeued, converted to a QImage and its buffer queued again. The live preview is
 * driven by a socket notifier on the event loop, while the single capture polls the same kind of
 * stream itself.
 */
#include "platform/imaging/v4l2_webcam.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/imaging/webcam_frame.h"

namespace imaging {

namespace {

// A signal may interrupt the call before it does anything, so EINTR means trying again and is not
// reported to callers.
int xioctl(int fd, unsigned long request, void* arg) {
  int r;
  do {
    r = ::ioctl(fd, request, arg);
  } while (r < 0 && errno == EINTR);
  return r;
}

// Reads errno, so it has to run right after the failing call, before another system call can
// overwrite it.
std::string falha(const std::string& path, const char* passo) {
  return path + ": " + passo + ": " + std::strerror(errno);
}

// The capture capabilities of an open node; false when it is no video capture device.
bool captura(int fd, v4l2_capability* cap) {
  std::memset(cap, 0, sizeof *cap);
  if (xioctl(fd, VIDIOC_QUERYCAP, cap) != 0) return false;
  // With V4L2_CAP_DEVICE_CAPS set, `capabilities` covers the whole device and only `device_caps`
  // describes this node. Testing the former would let a camera's metadata node pass as a capture
  // node.
  const uint32_t caps = (cap->capabilities & V4L2_CAP_DEVICE_CAPS) ? cap->device_caps : cap->capabilities;
  return (caps & V4L2_CAP_VIDEO_CAPTURE) != 0 && (caps & V4L2_CAP_STREAMING) != 0;
}

// Node number of "videoN"; -1 for any other name.
int numeroNo(const std::string& nome) {
  if (nome.rfind("video", 0) != 0 || nome.size() == 5) return -1;
  int n = 0;
  for (size_t i = 5; i < nome.size(); ++i) {
    // The bound is tested before the multiplication: n is at most 100000 there, so the result
    // stays within 1000009 and cannot overflow an int. "video12" gives 12, "video1a" gives -1.
    if (nome[i] < '0' || nome[i] > '9' || n > 100000) return -1;
    n = n * 10 + (nome[i] - '0');
  }
  return n;
}

}  // namespace

// An open camera streaming into mapped buffers.
class V4l2Stream {
 public:
  ~V4l2Stream() { Close(); }

  // Meant for one call per object. A failure part-way leaves the descriptor and any mappings in
  // place for Close, which the destructor runs.
  bool Open(const std::string& path, std::string* error) {
    path_ = path;
    // O_NONBLOCK makes the dequeue in Next return EAGAIN when no frame is waiting, instead of
    // stalling the event loop.
    fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
      *error = falha(path, "open");
      return false;
    }
    v4l2_capability cap;
    if (!captura(fd_, &cap)) {
      *error = path + ": not a video capture device";
      return false;
    }
    // The order matters: buffer sizes depend on the format, and the buffers are queued before
    // streaming starts so that the driver has somewhere to write.
    return Negotiate(error) && MapBuffers(error) && StreamOn(error);
  }

  int fd() const { return fd_; }

  // The next frame when one is ready: true with a picture, true with a null picture when none is
  // ready yet, false with a reason when the device failed.
  bool Next(QImage* frame, std::string* error) {
    v4l2_buffer buf{};
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    // A successful dequeue takes the buffer from the driver, which leaves its memory alone until
    // it is queued again below.
    if (xioctl(fd_, VIDIOC_DQBUF, &buf) != 0) {
      if (errno == EAGAIN) {
        *frame = QImage();
        return true;
      }
      *error = falha(path_, "dequeue");
      return false;
    }
    if (buf.index >= buffers_.size()) {
      *error = path_ + ": unknown buffer";
      return false;
    }
    const auto* dados = static_cast<const uint8_t*>(buffers_[buf.index].start);
    // The driver's byte count is capped at the mapped length, so the decoders cannot read past the
    // mapping.
    const size_t usados = std::min<size_t>(buf.bytesused, buffers_[buf.index].length);
    std::string motivo;
    if (pixelFormat_ == V4L2_PIX_FMT_MJPEG || pixelFormat_ == V4L2_PIX_FMT_JPEG) {
      *frame = MjpegToImage(dados, usados, &motivo);
    } else {
      *frame = YuyvToImage(dados, usados, width_, height_, bytesPerLine_, &motivo);
    }
    // Queued only after conversion, because the driver may overwrite the memory from here on. The
    // picture does not point into the buffer: one converter writes a new image, the other decodes
    // from a copy.
    if (xioctl(fd_, VIDIOC_QBUF, &buf) != 0) {
      *error = falha(path_, "queue");
      return false;
    }
    // A damaged frame is skipped; the next one may be whole.
    return true;
  }

  // Works after a partly failed Open too, since only what was really set up is undone. Streaming
  // stops before the memory is unmapped, and fd_ = -1 makes a second call do nothing.
  void Close() {
    if (fd_ < 0) return;
    if (streaming_) {
      v4l2_buf_type tipo = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      xioctl(fd_, VIDIOC_STREAMOFF, &tipo);
      streaming_ = false;
    }
    for (const auto& b : buffers_) ::munmap(b.start, b.length);
    buffers_.clear();
    ::close(fd_);
    fd_ = -1;
  }

 private:
  struct Mapped {
    void* start;
    size_t length;
  };

  // Packed YUV 4:2:2 when the camera offers it, else motion-JPEG, at the camera's current size.
  bool Negotiate(std::string* error) {
    bool yuyv = false;
    bool mjpeg = false;
    v4l2_fmtdesc desc{};
    desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The driver ends the list by failing for the first index past it, so a failure here is the
    // normal way out.
    for (desc.index = 0; xioctl(fd_, VIDIOC_ENUM_FMT, &desc) == 0; ++desc.index) {
      yuyv = yuyv || desc.pixelformat == V4L2_PIX_FMT_YUYV;
      mjpeg = mjpeg || desc.pixelformat == V4L2_PIX_FMT_MJPEG || desc.pixelformat == V4L2_PIX_FMT_JPEG;
    }
    if (!yuyv && !mjpeg) {
      *error = path_ + ": the camera offers neither YUYV nor MJPEG frames";
      return false;
    }
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The current format is read first so that the request below changes the pixel format and
    // field order but keeps the camera's size.
    if (xioctl(fd_, VIDIOC_G_FMT, &fmt) != 0) {
      *error = falha(path_, "get format");
      return false;
    }
    fmt.fmt.pix.pixelformat = yuyv ? V4L2_PIX_FMT_YUYV : V4L2_PIX_FMT_MJPEG;
    fmt.fmt.pix.field = V4L2_FIELD_ANY;
    if (xioctl(fd_, VIDIOC_S_FMT, &fmt) != 0) {
      *error = falha(path_, "set format");
      return false;
    }
    // The driver may adjust a request and still report success, so the format, size and line
    // length are taken from what it wrote back.
    pixelFormat_ = fmt.fmt.pix.pixelformat;
    if (pixelFormat_ != V4L2_PIX_FMT_YUYV && pixelFormat_ != V4L2_PIX_FMT_MJPEG && pixelFormat_ != V4L2_PIX_FMT_JPEG) {
      *error = path_ + ": the camera refused the frame format";
      return false;
    }
    width_ = int(fmt.fmt.pix.width);
    height_ = int(fmt.fmt.pix.height);
    bytesPerLine_ = int(fmt.fmt.pix.bytesperline);
    return true;
  }

  bool MapBuffers(std::string* error) {
    v4l2_requestbuffers req{};
    // Four is a wish: the driver writes the number it granted into req.count, and the loop below
    // follows that.
    req.count = 4;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    if (xioctl(fd_, VIDIOC_REQBUFS, &req) != 0 || req.count < 1) {
      *error = falha(path_, "request buffers");
      return false;
    }
    for (uint32_t i = 0; i < req.count; ++i) {
      v4l2_buffer buf{};
      buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buf.memory = V4L2_MEMORY_MMAP;
      buf.index = i;
      if (xioctl(fd_, VIDIOC_QUERYBUF, &buf) != 0) {
        *error = falha(path_, "query buffer");
        return false;
      }
      void* start = ::mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buf.m.offset);
      if (start == MAP_FAILED) {
        *error = falha(path_, "map buffer");
        return false;
      }
      // Recorded before queueing, so that Close unmaps it even if the queueing fails. Its position
      // in the vector equals the driver's buffer index, which Next relies on.
      buffers_.push_back({start, buf.length});
      if (xioctl(fd_, VIDIOC_QBUF, &buf) != 0) {
        *error = falha(path_, "queue buffer");
        return false;
      }
    }
    return true;
  }

  bool StreamOn(std::string* error) {
    v4l2_buf_type tipo = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(fd_, VIDIOC_STREAMON, &tipo) != 0) {
      *error = falha(path_, "start streaming");
      return false;
    }
    streaming_ = true;
    return true;
  }

  std::string path_;
  int fd_ = -1;
  bool streaming_ = false;
  std::vector<Mapped> buffers_;
  uint32_t pixelFormat_ = 0;
  int width_ = 0;
  int height_ = 0;
  int bytesPerLine_ = 0;
  // Set by V4l2Webcam::Start for the preview; it stays empty in CaptureFrame, which polls instead.
  std::unique_ptr<QSocketNotifier> notifier_;
  friend class V4l2Webcam;
};

V4l2Webcam::V4l2Webcam(std::string deviceFolder) : folder_(std::move(deviceFolder)) {}

V4l2Webcam::~V4l2Webcam() { Stop(); }

std::vector<std::string> V4l2Webcam::ListCameras() {
  std::vector<std::pair<int, std::string>> nos;
  std::error_code ec;
  // The error_code forms keep a missing or unreadable folder from throwing; the listing then holds
  // what was found so far.
  for (std::filesystem::directory_iterator it(folder_, ec), fim; !ec && it != fim; it.increment(ec)) {
    const int n = numeroNo(it->path().filename().string());
    if (n >= 0) nos.emplace_back(n, it->path().string());
  }
  // Sorting by number puts video2 before video10, which sorting by name would not.
  std::sort(nos.begin(), nos.end());
  std::vector<std::string> nomes;
  paths_.clear();
  for (const auto& [n, path] : nos) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    // A node that cannot be opened, for instance for lack of permission, is left out and takes up
    // no index.
    if (fd < 0) continue;
    v4l2_capability cap;
    if (captura(fd, &cap)) {
      // The name sits in a fixed-size array, so the length search is bounded by it. Names and
      // paths_ grow together, so an index into one fits the other.
      nomes.emplace_back(reinterpret_cast<const char*>(cap.card),
                         strnlen(reinterpret_cast<const char*>(cap.card), sizeof cap.card));
      paths_.push_back(path);
    }
    ::close(fd);
  }
  listed_ = true;
  return nomes;
}

bool V4l2Webcam::Start(size_t index, std::function<void(const QImage&)> onFrame, std::string* error) {
  // The old stream is released first, so the same camera can be opened again; if starting then
  // fails, no camera is running.
  Stop();
  if (!listed_) ListCameras();
  if (index >= paths_.size()) {
    *error = "no camera " + std::to_string(index);
    return false;
  }
  auto stream = std::make_unique<V4l2Stream>();
  if (!stream->Open(paths_[index], error)) return false;
  V4l2Stream* s = stream.get();
  s->notifier_ = std::make_unique<QSocketNotifier>(s->fd(), QSocketNotifier::Read);
  // The raw pointer stays valid because the stream owns the notifier, and destroying the notifier
  // drops this connection.
  QObject::connect(s->notifier_.get(), &QSocketNotifier::activated, s->notifier_.get(),
                   [s, onFrame = std::move(onFrame)] {
                     QImage frame;
                     std::string motivo;
                     if (!s->Next(&frame, &motivo)) {
                       // The camera went away: no more frames; the preview keeps its last one.
                       s->notifier_->setEnabled(false);
                       return;
                     }
                     if (!frame.isNull() && onFrame) onFrame(frame);
                   });
  stream_ = std::move(stream);
  return true;
}

void V4l2Webcam::Stop() {
  if (!stream_) return;
  // The notifier goes before the descriptor is closed, so the event loop never watches a closed or
  // reused number.
  stream_->notifier_.reset();
  stream_->Close();
  stream_.reset();
}

QImage CaptureFrame(const std::string& devicePath, int timeoutMs, std::string* error) {
  V4l2Stream stream;
  if (!stream.Open(devicePath, error)) return {};
  // A few frames may be skipped while the camera settles or when one arrives damaged.
  for (int restantes = timeoutMs; restantes > 0;) {
    pollfd p{stream.fd(), POLLIN, 0};
    const int passo = std::min(restantes, 100);
    const int r = ::poll(&p, 1, passo);
    // The full slice is charged even when poll returns early, which bounds the number of tries:
    // 250 ms gives slices of 100, 100 and 50. A timeout of zero or less makes no try at all.
    restantes -= passo;
    if (r < 0 && errno != EINTR) {
      *error = falha(devicePath, "wait for a frame");
      return {};
    }
    if (r <= 0) continue;
    QImage frame;
    if (!stream.Next(&frame, error)) return {};
    if (!frame.isNull()) return frame;
  }
  *error = devicePath + ": no frame arrived";
  return {};
}

}  // namespace imaging
