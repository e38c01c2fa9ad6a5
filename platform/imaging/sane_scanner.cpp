// Scanner source over SANE: device list, modes, resolution, feeder and duplex chosen by what each
// device offers, and page transfers into images.
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/imaging/image_file.h"
#include "platform/imaging/scanner.h"
#include "platform/imaging/scanner_rules.h"

namespace imaging {
namespace {

// SANE is initialised while at least one source object lives.
std::mutex gSessionMutex;
int gSessions = 0;

ScanStatus FromSane(SANE_Status s) {
  switch (s) {
    case SANE_STATUS_GOOD:
      return ScanStatus::Good;
    case SANE_STATUS_NO_DOCS:
      return ScanStatus::NoDocuments;
    case SANE_STATUS_JAMMED:
      return ScanStatus::Jammed;
    case SANE_STATUS_COVER_OPEN:
      return ScanStatus::CoverOpen;
    case SANE_STATUS_DEVICE_BUSY:
      return ScanStatus::Busy;
    case SANE_STATUS_CANCELLED:
      return ScanStatus::Cancelled;
    default:
      return ScanStatus::Failed;
  }
}

// A growing byte buffer that does not clear what it is about to receive.
class Bytes {
 public:
  void Reserve(size_t n) {
    if (n <= cap_) return;
    std::unique_ptr<SANE_Byte[]> bigger(new SANE_Byte[n]);
    if (used_) std::memcpy(bigger.get(), data_.get(), used_);
    data_ = std::move(bigger);
    cap_ = n;
  }
  SANE_Byte* Tail(size_t room) {
    if (used_ + room > cap_) Reserve(std::max(cap_ * 2, used_ + room));
    return data_.get() + used_;
  }
  void Grow(size_t n) { used_ += n; }
  size_t size() const { return used_; }
  const SANE_Byte* data() const { return data_.get(); }

 private:
  std::unique_ptr<SANE_Byte[]> data_;
  size_t cap_ = 0, used_ = 0;
};

class SaneDevice final : public ScannerDevice {
 public:
  explicit SaneDevice(SANE_Handle handle) : handle_(handle) {}
  ~SaneDevice() override {
    sane_cancel(handle_);
    sane_close(handle_);
  }

  bool SetPixelType(PixelType type) override {
    threshold_ = false;
    const std::vector<std::string> modes = StringList(SANE_NAME_SCAN_MODE);
    if (modes.empty()) return type != PixelType::Color;  // a device without modes scans as it can
    if (auto mode = MatchMode(modes, type)) {
      if (!SetString(SANE_NAME_SCAN_MODE, *mode)) return false;
      if (type != PixelType::BlackAndWhite) SetDepth(8);
      return true;
    }
    if (type != PixelType::BlackAndWhite) return false;
    // No line-art mode: grey at one bit a pixel where the device offers it, else grey made
    // black and white here.
    auto gray = MatchMode(modes, PixelType::Gray);
    if (!gray || !SetString(SANE_NAME_SCAN_MODE, *gray)) return false;
    threshold_ = !SetDepth(1);
    return true;
  }

  // A value the device refuses leaves its current one, which is what it then reports.
  int SetResolution(int dpi) override {
    const char* names[] = {SANE_NAME_SCAN_RESOLUTION, SANE_NAME_SCAN_X_RESOLUTION, SANE_NAME_SCAN_Y_RESOLUTION};
    for (const char* name : names) SetNumber(name, dpi);
    return CurrentResolution();
  }

  bool UseFeeder(bool duplex, bool* duplexOn) override {
    *duplexOn = false;
    bool isDuplex = false;
    const auto source = MatchFeederSource(StringList(SANE_NAME_SCAN_SOURCE), duplex, &isDuplex);
    if (!source || !SetString(SANE_NAME_SCAN_SOURCE, *source)) return false;
    if (duplex && !isDuplex) {
      // Some devices keep both sides as an option of their feeder rather than as a source.
      if (SetNumber("duplex", 1, SANE_TYPE_BOOL)) isDuplex = true;
      for (const char* name : {"adf-mode", "adf_mode", "feeder-mode"}) {
        if (isDuplex) break;
        for (const auto& value : StringList(name))
          if (NamesDuplex(value) && SetString(name, value)) {
            isDuplex = true;
            break;
          }
      }
    }
    *duplexOn = isDuplex;
    return true;
  }

  ScanStatus ReadPage(ScannedPage* page) override {
    page->jpegWarning.clear();
    QImage image;
    Bytes planes[3];
    int width = 0, height = 0;
    bool separateColour = false;
    for (;;) {
      SANE_Status status = sane_start(handle_);
      if (status != SANE_STATUS_GOOD) return Stop(status == SANE_STATUS_EOF ? SANE_STATUS_NO_DOCS : status);
      SANE_Parameters p;
      if ((status = sane_get_parameters(handle_, &p)) != SANE_STATUS_GOOD) return Stop(status);
      Bytes frame;
      if (p.lines > 0) frame.Reserve(size_t(p.lines) * p.bytes_per_line);
      for (;;) {
        SANE_Int got = 0;
        const SANE_Int room = 1 << 20;
        status = sane_read(handle_, frame.Tail(room), room, &got);
        if (status == SANE_STATUS_EOF) break;
        if (status != SANE_STATUS_GOOD) return Stop(status);
        frame.Grow(got);
      }
      if (p.bytes_per_line <= 0) return Stop(SANE_STATUS_IO_ERROR);
      width = p.pixels_per_line;
      height = int(frame.size() / p.bytes_per_line);
      if (p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB) {
        image = ToImage(frame, p, height);
        if (image.isNull()) return Stop(SANE_STATUS_UNSUPPORTED);
      } else if (p.format >= SANE_FRAME_RED && p.format <= SANE_FRAME_BLUE && p.depth == 8) {
        separateColour = true;
        planes[p.format - SANE_FRAME_RED] = std::move(frame);
        bytesPerLine_ = p.bytes_per_line;
      } else {
        return Stop(SANE_STATUS_UNSUPPORTED);
      }
      if (p.last_frame) break;
    }
    if (separateColour) {
      image = QImage(width, height, QImage::Format_RGB888);
      for (int c = 0; c < 3; ++c)
        if (planes[c].size() < size_t(height) * bytesPerLine_) return Stop(SANE_STATUS_IO_ERROR);
      for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int c = 0; c < 3; ++c) {
          const SANE_Byte* src = planes[c].data() + size_t(y) * bytesPerLine_;
          for (int x = 0; x < width; ++x) row[3 * x + c] = src[x];
        }
      }
    }
    if (threshold_) image = AsBlackIsOne(image);
    page->dpi = CurrentResolution();
    if (page->dpi > 0) {
      image.setDotsPerMeterX(DotsPerMeter(page->dpi));
      image.setDotsPerMeterY(DotsPerMeter(page->dpi));
    }
    page->image = std::move(image);
    return ScanStatus::Good;
  }

 private:
  ScanStatus Stop(SANE_Status status) {
    sane_cancel(handle_);
    return FromSane(status);
  }

  static QImage ToImage(const Bytes& frame, const SANE_Parameters& p, int height) {
    const int w = p.pixels_per_line;
    if (w <= 0 || height <= 0) return {};
    const size_t bpl = size_t(p.bytes_per_line);
    const bool rgb = p.format == SANE_FRAME_RGB;
    QImage image;
    if (p.depth == 1 && !rgb) {
      image = QImage(w, height, QImage::Format_Mono);
      // One-bit grey from a scanner has 1 for black.
      image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
      const size_t rowBytes = (size_t(w) + 7) / 8;
      for (int y = 0; y < height; ++y) std::memcpy(image.scanLine(y), frame.data() + y * bpl, rowBytes);
    } else if (p.depth == 8) {
      image = QImage(w, height, rgb ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
      const size_t rowBytes = size_t(w) * (rgb ? 3 : 1);
      for (int y = 0; y < height; ++y) std::memcpy(image.scanLine(y), frame.data() + y * bpl, rowBytes);
    } else if (p.depth == 16) {
      image = QImage(w, height, rgb ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
      const int samples = w * (rgb ? 3 : 1);
      for (int y = 0; y < height; ++y) {
        uint16_t sample;
        uchar* row = image.scanLine(y);
        for (int i = 0; i < samples; ++i) {
          std::memcpy(&sample, frame.data() + y * bpl + 2 * size_t(i), 2);
          row[i] = uchar(sample >> 8);
        }
      }
    }
    return image;
  }

  // The active option of a name (settable too unless `readOnly`): its number and description, or -1.
  SANE_Int Find(const char* name, const SANE_Option_Descriptor** out, bool readOnly = false) {
    SANE_Int count = 0;
    if (sane_control_option(handle_, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return -1;
    for (SANE_Int i = 1; i < count; ++i) {
      const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle_, i);
      if (d && d->name && std::strcmp(d->name, name) == 0) {
        if (!SANE_OPTION_IS_ACTIVE(d->cap) || (!readOnly && !SANE_OPTION_IS_SETTABLE(d->cap))) return -1;
        *out = d;
        return i;
      }
    }
    return -1;
  }

  std::vector<std::string> StringList(const char* name) {
    const SANE_Option_Descriptor* d = nullptr;
    std::vector<std::string> values;
    if (Find(name, &d) < 0 || d->type != SANE_TYPE_STRING || d->constraint_type != SANE_CONSTRAINT_STRING_LIST)
      return values;
    for (const SANE_String_Const* v = d->constraint.string_list; *v; ++v) values.emplace_back(*v);
    return values;
  }

  bool SetString(const char* name, const std::string& value) {
    const SANE_Option_Descriptor* d = nullptr;
    const SANE_Int index = Find(name, &d);
    if (index < 0 || d->type != SANE_TYPE_STRING) return false;
    std::string buffer(std::max<size_t>(d->size, value.size() + 1), '\0');
    std::memcpy(buffer.data(), value.c_str(), value.size());
    return sane_control_option(handle_, index, SANE_ACTION_SET_VALUE, buffer.data(), nullptr) == SANE_STATUS_GOOD;
  }

  // Sets a one-word option (integer, fixed point or boolean); `only` restricts the type.
  bool SetNumber(const char* name, double value, SANE_Value_Type only = SANE_Value_Type(-1)) {
    const SANE_Option_Descriptor* d = nullptr;
    const SANE_Int index = Find(name, &d);
    if (index < 0 || d->size != sizeof(SANE_Word)) return false;
    if (only != SANE_Value_Type(-1) && d->type != only) return false;
    SANE_Word word;
    if (d->type == SANE_TYPE_FIXED)
      word = SANE_FIX(value);
    else if (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_BOOL)
      word = SANE_Word(std::lround(value));
    else
      return false;
    return sane_control_option(handle_, index, SANE_ACTION_SET_VALUE, &word, nullptr) == SANE_STATUS_GOOD;
  }

  bool SetDepth(int bits) {
    const SANE_Option_Descriptor* d = nullptr;
    if (Find(SANE_NAME_BIT_DEPTH, &d) < 0) return false;
    if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
      bool offered = false;
      for (SANE_Int i = 1; i <= d->constraint.word_list[0]; ++i) offered |= d->constraint.word_list[i] == bits;
      if (!offered) return false;
    }
    return SetNumber(SANE_NAME_BIT_DEPTH, bits, SANE_TYPE_INT);
  }

  int CurrentResolution() {
    for (const char* name : {SANE_NAME_SCAN_RESOLUTION, SANE_NAME_SCAN_X_RESOLUTION}) {
      const SANE_Option_Descriptor* d = nullptr;
      const SANE_Int index = Find(name, &d, true);
      if (index < 0 || d->size != sizeof(SANE_Word)) continue;
      SANE_Word word = 0;
      if (sane_control_option(handle_, index, SANE_ACTION_GET_VALUE, &word, nullptr) != SANE_STATUS_GOOD) continue;
      return d->type == SANE_TYPE_FIXED ? int(std::lround(SANE_UNFIX(word))) : int(word);
    }
    return 0;
  }

  SANE_Handle handle_;
  bool threshold_ = false;
  size_t bytesPerLine_ = 0;
};

class SaneSource final : public ScannerSource {
 public:
  SaneSource() {
    std::lock_guard lock(gSessionMutex);
    if (gSessions++ == 0) {
      SANE_Int version = 0;
      initialised_ = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
    } else {
      initialised_ = true;
    }
  }
  ~SaneSource() override {
    std::lock_guard lock(gSessionMutex);
    if (--gSessions == 0) sane_exit();
  }

  std::vector<DeviceInfo> ListDevices() override {
    std::vector<DeviceInfo> out;
    const SANE_Device** list = nullptr;
    if (!initialised_ || sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list) return out;
    for (const SANE_Device** d = list; *d; ++d)
      out.push_back({(*d)->name ? (*d)->name : "", (*d)->vendor ? (*d)->vendor : "", (*d)->model ? (*d)->model : ""});
    return out;
  }

  std::unique_ptr<ScannerDevice> Open(const std::string& name, ScanStatus* status) override {
    SANE_Handle handle = nullptr;
    const SANE_Status s = initialised_ ? sane_open(name.c_str(), &handle) : SANE_STATUS_INVAL;
    if (s != SANE_STATUS_GOOD || !handle) {
      *status = s == SANE_STATUS_DEVICE_BUSY ? ScanStatus::Busy : ScanStatus::NoDevice;
      return nullptr;
    }
    *status = ScanStatus::Good;
    return std::make_unique<SaneDevice>(handle);
  }

 private:
  bool initialised_ = false;
};

}  // namespace

std::unique_ptr<ScannerSource> CreateSaneSource() { return std::make_unique<SaneSource>(); }

}  // namespace imaging
