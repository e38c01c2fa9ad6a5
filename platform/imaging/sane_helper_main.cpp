// zaltor-sane: the SANE session of the scanner layer, in a process of its own. The program talks
// to it over the socket it hands over as descriptor 3 (platform/imaging/sane_wire.h). A
// backend that hangs (the SANE test device's reader thread, cancelled inside the memory
// allocator, never ends, and neither does the cancel that waits for it) hangs this process only:
// every answer that matters is sent before the device is cancelled, and the program ends this
// process when it does not answer in time.
#include <sane/sane.h>
#include <sane/saneopts.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/imaging/sane_wire.h"
#include "platform/imaging/scan_frame.h"
#include "platform/imaging/scan_types.h"
#include "platform/imaging/scanner_rules.h"

using namespace imaging;
namespace wire = imaging::sane_wire;

namespace {

constexpr int kIn = 3;  // the socket the program handed over
constexpr int kOut = 3;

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

// The one open device and its options.
class Device {
 public:
  ~Device() { Close(); }

  ScanStatus Open(const std::string& name) {
    Close();
    const SANE_Status s = sane_open(name.c_str(), &handle_);
    if (s != SANE_STATUS_GOOD || !handle_) {
      handle_ = nullptr;
      return s == SANE_STATUS_DEVICE_BUSY ? ScanStatus::Busy : ScanStatus::NoDevice;
    }
    return ScanStatus::Good;
  }

  void Close() {
    if (!handle_) return;
    sane_cancel(handle_);
    sane_close(handle_);
    handle_ = nullptr;
  }

  bool Opened() const { return handle_ != nullptr; }

  // Accepted; `threshold`: the device gives grey, which the layer makes black and white.
  bool SetPixelType(PixelType type, bool* threshold) {
    *threshold = false;
    const std::vector<std::string> modes = StringList(SANE_NAME_SCAN_MODE);
    if (modes.empty()) return type != PixelType::Color;  // a device without modes scans as it can
    if (auto mode = MatchMode(modes, type)) {
      if (!SetString(SANE_NAME_SCAN_MODE, *mode)) return false;
      if (type != PixelType::BlackAndWhite) SetDepth(8);
      return true;
    }
    if (type != PixelType::BlackAndWhite) return false;
    // No line-art mode: grey at one bit a pixel where the device offers it, else grey made
    // black and white by the layer.
    auto gray = MatchMode(modes, PixelType::Gray);
    if (!gray || !SetString(SANE_NAME_SCAN_MODE, *gray)) return false;
    *threshold = !SetDepth(1);
    return true;
  }

  // A value the device refuses leaves its current one, which is what it then reports.
  int SetResolution(int dpi) {
    const char* names[] = {SANE_NAME_SCAN_RESOLUTION, SANE_NAME_SCAN_X_RESOLUTION, SANE_NAME_SCAN_Y_RESOLUTION};
    for (const char* name : names) SetNumber(name, dpi);
    return CurrentResolution();
  }

  bool UseFeeder(bool duplex, bool* duplexOn) {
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

  // Sends every frame of one page as it is read, then the end of the page. A failure is sent
  // before the device is cancelled: the cancel may never return. A frame whose sizes the scanner
  // layer cannot read, or that brings more lines than it announced, ends the page as damaged.
  bool ReadPage() {
    for (;;) {
      SANE_Status status = sane_start(handle_);
      if (status != SANE_STATUS_GOOD) return Stop(FromSane(status == SANE_STATUS_EOF ? SANE_STATUS_NO_DOCS : status));
      SANE_Parameters p;
      if ((status = sane_get_parameters(handle_, &p)) != SANE_STATUS_GOOD) return Stop(FromSane(status));
      const FrameLayout layout{int(p.format), p.bytes_per_line, p.pixels_per_line, p.depth};
      if (!FrameLayoutReadable(layout)) return Stop(ScanStatus::Damaged);
      // Lines not known in advance (a hand scanner) are -1.
      const std::uint64_t announced =
          p.lines >= 0 ? std::uint64_t(p.lines) * std::uint64_t(p.bytes_per_line) : UINT64_MAX;
      // Told first, so that the program takes the frame's memory at once instead of growing it.
      const std::int32_t told = announced <= std::uint64_t(INT32_MAX) ? std::int32_t(announced) : -1;
      if (!wire::Send(kOut, wire::Writer(wire::kFrameSize).Int(told).Bytes())) return false;
      std::uint64_t sent = 0;
      for (;;) {
        SANE_Int got = 0;
        status = sane_read(handle_, chunk_.get(), kChunk, &got);
        if (status == SANE_STATUS_EOF) break;
        if (status != SANE_STATUS_GOOD) return Stop(FromSane(status));
        if (got <= 0) continue;
        if (got > kChunk) return Stop(ScanStatus::Damaged);
        sent += std::uint64_t(got);
        if (sent > announced) return Stop(ScanStatus::Damaged);
        if (!wire::SendData(kOut, chunk_.get(), std::size_t(got))) return false;
      }
      wire::Writer w(wire::kFrame);
      w.Int(p.format).Int(p.last_frame ? 1 : 0).Int(p.bytes_per_line).Int(p.pixels_per_line).Int(p.depth);
      if (!wire::Send(kOut, w.Bytes())) return false;
      if (p.last_frame) break;
    }
    return wire::Send(kOut, wire::Writer(wire::kPageEnd).Int(int(ScanStatus::Good)).Int(CurrentResolution()).Bytes());
  }

 private:
  bool Stop(ScanStatus status) {
    const bool sent = wire::Send(kOut, wire::Writer(wire::kPageEnd).Int(int(status)).Int(CurrentResolution()).Bytes());
    sane_cancel(handle_);
    return sent;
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

  SANE_Handle handle_ = nullptr;
  // The block each read fills, taken once for the whole session and never cleared: a read
  // touches only the memory it writes, and a new process pays for no more than that.
  static constexpr SANE_Int kChunk = 1 << 20;
  std::unique_ptr<SANE_Byte[]> chunk_ = std::make_unique_for_overwrite<SANE_Byte[]>(kChunk);
};

// Answers one request; false when the program is gone.
bool Answer(const std::string& request, bool initialised, Device& device) {
  wire::Reader in(request);
  switch (in.MessageKind()) {
    case wire::kList: {
      const SANE_Device** list = nullptr;
      std::vector<const SANE_Device*> found;
      if (initialised && sane_get_devices(&list, SANE_FALSE) == SANE_STATUS_GOOD && list)
        for (const SANE_Device** d = list; *d; ++d) found.push_back(*d);
      wire::Writer w(wire::kList);
      w.Int(int(found.size()));
      for (const SANE_Device* d : found)
        w.Text(d->name ? d->name : "").Text(d->vendor ? d->vendor : "").Text(d->model ? d->model : "");
      return wire::Send(kOut, w.Bytes());
    }
    case wire::kOpen: {
      const std::string name = in.Text();
      const ScanStatus s = initialised && in.Ok() ? device.Open(name) : ScanStatus::NoDevice;
      return wire::Send(kOut, wire::Writer(wire::kOpen).Int(int(s)).Bytes());
    }
    case wire::kPixelType: {
      const int type = in.Int();
      bool threshold = false;
      const bool ok = device.Opened() && type >= 0 && type <= 2 && device.SetPixelType(PixelType(type), &threshold);
      return wire::Send(kOut, wire::Writer(wire::kPixelType).Int(ok).Int(threshold).Bytes());
    }
    case wire::kResolution: {
      const int dpi = in.Int();
      return wire::Send(kOut,
                        wire::Writer(wire::kResolution).Int(device.Opened() ? device.SetResolution(dpi) : 0).Bytes());
    }
    case wire::kFeeder: {
      const bool duplex = in.Int() != 0;
      bool duplexOn = false;
      const bool ok = device.Opened() && device.UseFeeder(duplex, &duplexOn);
      return wire::Send(kOut, wire::Writer(wire::kFeeder).Int(ok).Int(duplexOn).Bytes());
    }
    case wire::kReadPage:
      if (!device.Opened())
        return wire::Send(kOut, wire::Writer(wire::kPageEnd).Int(int(ScanStatus::NoDevice)).Int(0).Bytes());
      return device.ReadPage();
    case wire::kClose:
      device.Close();
      return wire::Send(kOut, wire::Writer(wire::kClose).Bytes());
    default:
      return false;
  }
}

}  // namespace

int main() {
  // This process ends with the program, whatever the program died of.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() == 1) return 0;
  ::signal(SIGPIPE, SIG_IGN);
  SANE_Int version = 0;
  const bool initialised = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
  {
    Device device;
    std::string request;
    while (wire::Receive(kIn, request, -1) == wire::Received::Message)
      if (!Answer(request, initialised, device)) break;
  }
  if (initialised) sane_exit();
  return 0;
}
