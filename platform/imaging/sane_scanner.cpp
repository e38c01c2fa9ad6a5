// Scanner source over SANE. The SANE session runs in the helper process zaltor-sane (beside the
// program), which this side drives over a socket with a time limit on every answer: a device or
// backend that hangs ends in a failed request and the helper is ended, never in a program that
// waits for good. Pages arrive as SANE's raw frames and become images here.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/imaging/image_file.h"
#include "platform/imaging/sane_wire.h"
#include "platform/imaging/scanner.h"

extern char** environ;

namespace imaging {
namespace {

namespace wire = sane_wire;

// SANE's frame formats (sane/sane.h), as the helper sends them.
constexpr int kFrameGray = 0;
constexpr int kFrameRgb = 1;
constexpr int kFrameRed = 2;
constexpr int kFrameBlue = 4;

std::mutex gMutex;
std::string gHelperPath;
SaneTimeLimits gLimits;

SaneTimeLimits Limits() {
  std::lock_guard lock(gMutex);
  return gLimits;
}

std::string HelperPath() {
  {
    std::lock_guard lock(gMutex);
    if (!gHelperPath.empty()) return gHelperPath;
  }
  std::error_code ec;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("zaltor-sane") : (program.parent_path() / "zaltor-sane").string();
}

// What SANE reads at its start: the configuration folders named by SANE_CONFIG_DIR and the
// system's, with the times their files last changed. A helper started under other settings is
// not used again.
std::string SaneSettingsStamp() {
  std::string stamp;
  std::vector<std::string> folders;
  if (const char* env = std::getenv("SANE_CONFIG_DIR")) {
    stamp = env;
    std::string folder;
    for (const char* c = env;; ++c) {
      if (*c == ':' || *c == '\0') {
        if (!folder.empty()) folders.push_back(folder);
        folder.clear();
        if (*c == '\0') break;
      } else {
        folder += *c;
      }
    }
  }
  folders.push_back("/etc/sane.d");
  for (const auto& folder : folders) {
    for (const std::string& d : {folder, folder + "/dll.d"}) {
      std::error_code ec;
      for (const auto& entry : std::filesystem::directory_iterator(d, ec)) {
        // The backends' settings are the .conf files; dll.d names more backends to load.
        if (d == folder && entry.path().extension() != ".conf") continue;
        std::error_code tec;
        const auto time = entry.last_write_time(tec);
        stamp += '|' + entry.path().string() + '@' + std::to_string(tec ? 0 : time.time_since_epoch().count());
      }
    }
  }
  return stamp;
}

// One helper process and the socket to it. Once a request fails or runs out of time the helper
// counts as lost: it is ended, and every later request fails at once.
class Helper {
 public:
  static Helper* Start(const std::string& path, const std::string& settings) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return nullptr;
    if (ends[1] <= 3) {
      // The helper's end goes to descriptor 3 by a copy; it must not already be 3 (or below).
      const int moved = ::fcntl(ends[1], F_DUPFD_CLOEXEC, 10);
      ::close(ends[1]);
      if (moved < 0) {
        ::close(ends[0]);
        return nullptr;
      }
      ends[1] = moved;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 2, 1);  // a backend that prints goes to the log
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (error != 0) {
      ::close(ends[0]);
      return nullptr;
    }
    return new Helper(pid, ends[0], path, settings);
  }

  ~Helper() {
    ::close(fd_);
    End(Limits().exitMs);
  }
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;

  // Sends a request and reads its answer within the limit; false when the helper is lost.
  bool Ask(const std::string& request, std::string& answer, int limitMs) {
    if (lost_) return false;
    if (!wire::Send(fd_, request)) return Lose();
    return Next(answer, limitMs);
  }
  // The next message within the limit; false when the helper is lost.
  bool Next(std::string& answer, int limitMs) {
    if (lost_) return false;
    if (wire::Receive(fd_, answer, limitMs) != wire::Received::Message) return Lose();
    return true;
  }
  bool Lost() const { return lost_; }
  // The size of the last page read through this helper, which serves source after source: the
  // next page's buffer is taken that large at once, instead of grown (copied and faulted in again)
  // block by block.
  std::size_t LastPageSize() const { return lastPageSize_; }
  void SetLastPageSize(std::size_t size) { lastPageSize_ = size; }
  bool StartedAs(const std::string& path, const std::string& settings) const {
    return path_ == path && settings_ == settings;
  }
  pid_t Owner() const { return owner_; }
  // The helper ends with the thread that started it (it asks the kernel so, to end with the
  // program whatever the program died of): only one started by the program's main thread can
  // wait for a later source.
  bool MayWait() const { return startedOnMainThread_ && owner_ == ::getpid(); }
  // Whether the process still runs (a helper that waited may have been ended from outside).
  bool Running() {
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == 0) return true;
    pid_ = 0;
    lost_ = true;
    return false;
  }

 private:
  Helper(pid_t pid, int fd, std::string path, std::string settings)
      : pid_(pid), fd_(fd), path_(std::move(path)), settings_(std::move(settings)) {}

  bool Lose() {
    lost_ = true;
    End(0);
    return false;
  }

  // Lets the helper end by itself within the limit, then ends it; never waits longer.
  void End(int limitMs) {
    if (pid_ <= 0) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
      int status = 0;
      const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
      if (ended == pid_ || (ended < 0 && errno == ECHILD)) {
        pid_ = 0;
        return;
      }
      if (std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid_, SIGKILL);
    // A process stuck in the kernel may take its time to go: it is reaped aside.
    std::thread([pid = pid_] {
      int status = 0;
      ::waitpid(pid, &status, 0);
    }).detach();
    pid_ = 0;
  }

  pid_t pid_;
  int fd_;
  std::string path_;
  std::string settings_;
  pid_t owner_ = ::getpid();
  bool startedOnMainThread_ = ::gettid() == ::getpid();
  bool lost_ = false;
  std::size_t lastPageSize_ = 0;
};

// A helper whose session went well waits for the next source instead of ending: a new one costs a
// process and SANE's own start (backends loaded, devices looked up), which every single-page scan
// would pay again. At most one waits, and never for two sources at once; when the program ends its
// socket closes and the helper leaves by itself.
std::mutex gIdleMutex;
Helper* gIdleHelper = nullptr;

void ReleaseHelper(Helper* helper) {
  if (helper && !helper->Lost() && helper->MayWait()) {
    std::lock_guard lock(gIdleMutex);
    if (!gIdleHelper) {
      gIdleHelper = helper;
      return;
    }
  }
  delete helper;
}

std::shared_ptr<Helper> AcquireHelper() {
  const std::string path = HelperPath();
  const std::string settings = SaneSettingsStamp();
  Helper* idle = nullptr;
  {
    std::lock_guard lock(gIdleMutex);
    std::swap(idle, gIdleHelper);
  }
  if (idle && idle->Owner() != ::getpid()) {
    // Inherited through a fork: the helper belongs to the parent, which keeps using it.
    idle = nullptr;
  } else if (idle && (!idle->StartedAs(path, settings) || !idle->Running())) {
    delete idle;
    idle = nullptr;
  }
  Helper* helper = idle ? idle : Helper::Start(path, settings);
  if (!helper) return nullptr;
  return std::shared_ptr<Helper>(helper, ReleaseHelper);
}

QImage FrameImage(const std::string& data, int format, int bytesPerLine, int width, int height, int depth) {
  if (width <= 0 || height <= 0 || bytesPerLine <= 0) return {};
  const size_t bpl = size_t(bytesPerLine);
  const bool rgb = format == kFrameRgb;
  QImage image;
  if (depth == 1 && !rgb) {
    image = QImage(width, height, QImage::Format_Mono);
    // One-bit grey from a scanner has 1 for black.
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    const size_t rowBytes = (size_t(width) + 7) / 8;
    for (int y = 0; y < height; ++y) std::memcpy(image.scanLine(y), data.data() + y * bpl, rowBytes);
  } else if (depth == 8) {
    image = QImage(width, height, rgb ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    const size_t rowBytes = size_t(width) * (rgb ? 3 : 1);
    for (int y = 0; y < height; ++y) std::memcpy(image.scanLine(y), data.data() + y * bpl, rowBytes);
  } else if (depth == 16) {
    image = QImage(width, height, rgb ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    const int samples = width * (rgb ? 3 : 1);
    for (int y = 0; y < height; ++y) {
      uint16_t sample;
      uchar* row = image.scanLine(y);
      for (int i = 0; i < samples; ++i) {
        std::memcpy(&sample, data.data() + y * bpl + 2 * size_t(i), 2);
        row[i] = uchar(sample >> 8);
      }
    }
  }
  return image;
}

class SaneDevice final : public ScannerDevice {
 public:
  explicit SaneDevice(std::shared_ptr<Helper> helper) : helper_(std::move(helper)) {}
  ~SaneDevice() override {
    // The device is cancelled and closed in the helper; a helper that does not manage that in
    // time is ended.
    std::string answer;
    helper_->Ask(wire::Writer(wire::kClose).Bytes(), answer, Limits().closeMs);
  }

  bool SetPixelType(PixelType type) override {
    std::string answer;
    if (!helper_->Ask(wire::Writer(wire::kPixelType).Int(int(type)).Bytes(), answer, Limits().requestMs)) return false;
    wire::Reader r(answer);
    const bool ok = r.Int() != 0;
    threshold_ = r.Int() != 0;
    return r.Ok() && ok;
  }

  int SetResolution(int dpi) override {
    std::string answer;
    if (!helper_->Ask(wire::Writer(wire::kResolution).Int(dpi).Bytes(), answer, Limits().requestMs)) return 0;
    wire::Reader r(answer);
    const int reported = r.Int();
    return r.Ok() ? reported : 0;
  }

  bool UseFeeder(bool duplex, bool* duplexOn) override {
    *duplexOn = false;
    std::string answer;
    if (!helper_->Ask(wire::Writer(wire::kFeeder).Int(duplex).Bytes(), answer, Limits().requestMs)) return false;
    wire::Reader r(answer);
    const bool ok = r.Int() != 0;
    *duplexOn = r.Int() != 0;
    return r.Ok() && ok;
  }

  ScanStatus ReadPage(ScannedPage* page) override {
    page->jpegWarning.clear();
    const int limit = Limits().pageMs;
    std::string message;
    if (!helper_->Ask(wire::Writer(wire::kReadPage).Bytes(), message, limit)) return ScanStatus::Failed;
    QImage image;
    std::string planes[3];
    // The device's buffer of the page before: a page of a feeder run lands in memory already
    // mapped, instead of fresh memory the size of a page every time.
    std::string& data = data_;
    data.clear();
    data.reserve(helper_->LastPageSize());
    int width = 0, height = 0, bytesPerLine = 0;
    bool separateColour = false;
    for (;;) {
      wire::Reader r(message);
      if (r.MessageKind() == wire::kData) {
        r.AppendText(data);
        if (!r.Ok() || !helper_->Next(message, limit)) return ScanStatus::Failed;
        continue;
      }
      if (r.MessageKind() == wire::kPageEnd) {
        const ScanStatus status = ScanStatus(r.Int());
        page->dpi = r.Int();
        if (!r.Ok()) return ScanStatus::Failed;
        if (status != ScanStatus::Good) return status;
        break;
      }
      if (r.MessageKind() != wire::kFrame) return ScanStatus::Failed;
      const int format = r.Int();
      r.Int();  // last frame: the end of the page follows it
      bytesPerLine = r.Int();
      width = r.Int();
      const int depth = r.Int();
      if (!r.Ok() || bytesPerLine <= 0) return ScanStatus::Failed;
      helper_->SetLastPageSize(data.size());
      height = int(data.size() / size_t(bytesPerLine));
      if (format == kFrameGray || format == kFrameRgb) {
        image = FrameImage(data, format, bytesPerLine, width, height, depth);
        if (image.isNull()) return ScanStatus::Failed;
      } else if (format >= kFrameRed && format <= kFrameBlue && depth == 8) {
        separateColour = true;
        planes[format - kFrameRed] = std::move(data);
      } else {
        return ScanStatus::Failed;
      }
      data.clear();
      if (!helper_->Next(message, limit)) return ScanStatus::Failed;
    }
    if (separateColour) {
      image = QImage(width, height, QImage::Format_RGB888);
      for (int c = 0; c < 3; ++c)
        if (planes[c].size() < size_t(height) * size_t(bytesPerLine)) return ScanStatus::Failed;
      for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int c = 0; c < 3; ++c) {
          const char* src = planes[c].data() + size_t(y) * size_t(bytesPerLine);
          for (int x = 0; x < width; ++x) row[3 * x + c] = uchar(src[x]);
        }
      }
    }
    if (image.isNull()) return ScanStatus::Failed;
    if (threshold_) image = AsBlackIsOne(image);
    if (page->dpi > 0) {
      image.setDotsPerMeterX(DotsPerMeter(page->dpi));
      image.setDotsPerMeterY(DotsPerMeter(page->dpi));
    }
    page->image = std::move(image);
    return ScanStatus::Good;
  }

 private:
  std::shared_ptr<Helper> helper_;
  bool threshold_ = false;
  std::string data_;
};

// One SANE session: one helper process, started with the source.
class SaneSource final : public ScannerSource {
 public:
  SaneSource() : helper_(AcquireHelper()) {}

  std::vector<DeviceInfo> ListDevices() override {
    std::vector<DeviceInfo> out;
    std::string answer;
    if (!helper_ || !helper_->Ask(wire::Writer(wire::kList).Bytes(), answer, Limits().listMs)) return out;
    wire::Reader r(answer);
    const int count = r.Int();
    for (int i = 0; i < count && r.Ok(); ++i) {
      DeviceInfo d;
      d.name = r.Text();
      d.vendor = r.Text();
      d.model = r.Text();
      if (r.Ok()) out.push_back(std::move(d));
    }
    return out;
  }

  std::unique_ptr<ScannerDevice> Open(const std::string& name, ScanStatus* status) override {
    *status = ScanStatus::NoDevice;
    std::string answer;
    if (!helper_ || !helper_->Ask(wire::Writer(wire::kOpen).Text(name).Bytes(), answer, Limits().listMs)) {
      if (helper_) *status = ScanStatus::Failed;
      return nullptr;
    }
    wire::Reader r(answer);
    const ScanStatus s = ScanStatus(r.Int());
    if (!r.Ok()) {
      *status = ScanStatus::Failed;
      return nullptr;
    }
    *status = s;
    if (s != ScanStatus::Good) return nullptr;
    return std::make_unique<SaneDevice>(helper_);
  }

 private:
  std::shared_ptr<Helper> helper_;
};

}  // namespace

std::unique_ptr<ScannerSource> CreateSaneSource() { return std::make_unique<SaneSource>(); }

void SetSaneHelper(const std::string& path) {
  std::lock_guard lock(gMutex);
  gHelperPath = path;
}

void SetSaneTimeLimits(const SaneTimeLimits& limits) {
  std::lock_guard lock(gMutex);
  gLimits = limits;
}

}  // namespace imaging
