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

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/imaging/frame_page.h"
#include "platform/imaging/image_file.h"
#include "platform/imaging/sane_wire.h"
#include "platform/imaging/scan_frame.h"
#include "platform/imaging/scanner.h"
#include "platform/os/program_path.h"

extern char** environ;

namespace imaging {
namespace {

namespace wire = sane_wire;

std::string HelperPath(const SaneOptions& options) {
  if (!options.helper.empty()) return options.helper;
  const std::string folder = os::ProgramFolder();
  return folder.empty() ? std::string("zaltor-sane") : (std::filesystem::path(folder) / "zaltor-sane").string();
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
    End(limits_.exitMs);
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
  // The time limits of the source the helper serves now.
  const SaneTimeLimits& Limits() const { return limits_; }
  void SetLimits(const SaneTimeLimits& limits) { limits_ = limits; }
  // Ends a helper whose stream cannot be trusted any more (a refused page, a message out of
  // place) and answers `status`.
  ScanStatus Drop(ScanStatus status) {
    Lose();
    return status;
  }
  // Whether the session went well so far: a device was opened and nothing failed since. Only
  // such a helper waits for the next source: one that found no device (a scanner switched on
  // later) or whose device failed is not asked again.
  void SessionWentWell(bool well) { wentWell_ = well; }
  bool WentWell() const { return wentWell_; }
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
  bool wentWell_ = false;
  std::size_t lastPageSize_ = 0;
  SaneTimeLimits limits_;
};

// A helper whose session went well waits for the next source instead of ending: a new one costs a
// process and SANE's own start (backends loaded, devices looked up), which every single-page scan
// would pay again. At most one waits, and never for two sources at once; when the program ends its
// socket closes and the helper leaves by itself.
std::mutex gIdleMutex;
Helper* gIdleHelper = nullptr;

void ReleaseHelper(Helper* helper) {
  if (helper && !helper->Lost() && helper->WentWell() && helper->MayWait()) {
    std::lock_guard lock(gIdleMutex);
    if (!gIdleHelper) {
      gIdleHelper = helper;
      return;
    }
  }
  delete helper;
}

std::shared_ptr<Helper> AcquireHelper(const SaneOptions& options) {
  const std::string path = HelperPath(options);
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
  helper->SetLimits(options.limits);
  return std::shared_ptr<Helper>(helper, ReleaseHelper);
}

class SaneDevice final : public ScannerDevice {
 public:
  explicit SaneDevice(std::shared_ptr<Helper> helper) : helper_(std::move(helper)) {}
  ~SaneDevice() override {
    // The device is cancelled and closed in the helper; a helper that does not manage that in
    // time is ended.
    std::string answer;
    helper_->Ask(wire::Writer(wire::kClose).Bytes(), answer, helper_->Limits().closeMs);
  }

  bool SetPixelType(PixelType type) override {
    pixelType_ = type;
    std::string answer;
    if (!helper_->Ask(wire::Writer(wire::kPixelType).Int(int(type)).Bytes(), answer, helper_->Limits().requestMs))
      return false;
    wire::Reader r(answer);
    const bool ok = r.Int() != 0;
    threshold_ = r.Int() != 0;
    return r.Ok() && ok;
  }

  int SetResolution(int dpi) override {
    askedDpi_ = dpi;
    reportedDpi_ = 0;
    std::string answer;
    if (!helper_->Ask(wire::Writer(wire::kResolution).Int(dpi).Bytes(), answer, helper_->Limits().requestMs)) return 0;
    wire::Reader r(answer);
    const int reported = r.Int();
    reportedDpi_ = r.Ok() ? reported : 0;
    return reportedDpi_;
  }

  bool UseFeeder(bool duplex, bool* duplexOn) override {
    *duplexOn = false;
    std::string answer;
    if (!helper_->Ask(wire::Writer(wire::kFeeder).Int(duplex).Bytes(), answer, helper_->Limits().requestMs))
      return false;
    wire::Reader r(answer);
    const bool ok = r.Int() != 0;
    *duplexOn = r.Int() != 0;
    return r.Ok() && ok;
  }

  ScanStatus ReadPage(ScannedPage* page) override {
    page->jpegWarning.clear();
    const SaneTimeLimits limits = helper_->Limits();
    // However its data trickles in, a page ends within its overall limit: no message is waited
    // for longer than the silence limit, nor past the page's end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.pageTotalMs);
    const auto waitMs = [&] {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      return int(std::clamp<long long>(left, 0, limits.pageMs));
    };
    std::string message;
    if (!helper_->Ask(wire::Writer(wire::kReadPage).Bytes(), message, waitMs())) return ScanStatus::Failed;
    const std::uint64_t pageLimit = PageDataLimit(askedDpi_, reportedDpi_, pixelType_);
    std::uint64_t received = 0;
    FramePage frames;
    // The device's buffer of the page before: a page of a feeder run lands in memory already
    // mapped, instead of fresh memory the size of a page every time.
    std::string& data = data_;
    data.clear();
    data.reserve(std::min<std::uint64_t>(helper_->LastPageSize(), pageLimit));
    for (;;) {
      wire::Reader r(message);
      if (r.MessageKind() == wire::kFrameSize) {
        // The memory of the frame to come is taken at once, up to what the page may still carry:
        // what the device announced is only a hint.
        const std::int32_t announced = r.Int();
        if (!r.Ok()) return helper_->Drop(ScanStatus::Failed);
        if (announced > 0)
          data.reserve(data.size() + std::min<std::uint64_t>(std::uint64_t(announced), pageLimit - received));
        if (!helper_->Next(message, waitMs())) return ScanStatus::Failed;
        continue;
      }
      if (r.MessageKind() == wire::kData) {
        const std::size_t before = data.size();
        r.AppendText(data);
        if (!r.Ok()) return helper_->Drop(ScanStatus::Failed);
        received += data.size() - before;
        // More than a scanner delivers at these settings: the rest is not waited for.
        if (received > pageLimit) return helper_->Drop(ScanStatus::Damaged);
        if (!helper_->Next(message, waitMs())) return ScanStatus::Failed;
        continue;
      }
      if (r.MessageKind() == wire::kPageEnd) {
        const int status = r.Int();
        page->dpi = r.Int();
        if (!r.Ok() || status < int(ScanStatus::Good) || status > int(ScanStatus::Damaged))
          return helper_->Drop(ScanStatus::Failed);
        if (status != int(ScanStatus::Good)) {
          // A device that jams or runs out of paper still works; one that failed is started afresh.
          if (status == int(ScanStatus::Failed) || status == int(ScanStatus::Damaged)) helper_->SessionWentWell(false);
          return ScanStatus(status);
        }
        break;
      }
      if (r.MessageKind() != wire::kFrame) return helper_->Drop(ScanStatus::Failed);
      FrameLayout layout;
      layout.format = r.Int();
      r.Int();  // last frame: the end of the page follows it
      layout.bytesPerLine = r.Int();
      layout.pixelsPerLine = r.Int();
      layout.depth = r.Int();
      if (!r.Ok()) return helper_->Drop(ScanStatus::Failed);
      helper_->SetLastPageSize(data.size());
      if (!frames.Add(layout, data)) return helper_->Drop(ScanStatus::Damaged);
      data.clear();
      if (!helper_->Next(message, waitMs())) return ScanStatus::Failed;
    }
    QImage image = frames.TakeImage();
    if (image.isNull()) return helper_->Drop(ScanStatus::Damaged);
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
  // What was asked of the device and what it reported, which bound the data of a page.
  PixelType pixelType_ = PixelType::Color;
  int askedDpi_ = 0;
  int reportedDpi_ = 0;
  std::string data_;
};

// One SANE session: one helper process, started with the source.
class SaneSource final : public ScannerSource {
 public:
  explicit SaneSource(const SaneOptions& options) : helper_(AcquireHelper(options)) {}

  std::vector<DeviceInfo> ListDevices() override {
    std::vector<DeviceInfo> out;
    std::string answer;
    if (!helper_ || !helper_->Ask(wire::Writer(wire::kList).Bytes(), answer, helper_->Limits().listMs)) return out;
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
    if (!helper_ || !helper_->Ask(wire::Writer(wire::kOpen).Text(name).Bytes(), answer, helper_->Limits().listMs)) {
      if (helper_) *status = ScanStatus::Failed;
      return nullptr;
    }
    wire::Reader r(answer);
    const ScanStatus s = ScanStatus(r.Int());
    if (!r.Ok() || s < ScanStatus::Good || s > ScanStatus::Damaged) {
      helper_->SessionWentWell(false);
      *status = ScanStatus::Failed;
      return nullptr;
    }
    *status = s;
    helper_->SessionWentWell(s == ScanStatus::Good);
    if (s != ScanStatus::Good) return nullptr;
    return std::make_unique<SaneDevice>(helper_);
  }

 private:
  std::shared_ptr<Helper> helper_;
};

}  // namespace

std::unique_ptr<ScannerSource> CreateSaneSource(const SaneOptions& options) {
  return std::make_unique<SaneSource>(options);
}

}  // namespace imaging
